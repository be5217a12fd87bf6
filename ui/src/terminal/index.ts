// What the terminal area offers the areas above it: they reach it through here.
export { queueTerminalRequest } from "./terminal_requests";
