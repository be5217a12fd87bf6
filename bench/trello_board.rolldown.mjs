// Bundles the Trello board benchmark: the Node driver, and the page side with the interface's
// board view (React in its production build), both resolving packages from the interface's
// node_modules.
import { join } from "node:path";

const root = join(import.meta.dirname, "..");
const modules = [join(root, "ui/node_modules")];
const out = join(root, "ui/node_modules/.cache/korvane-bench");

export default [
  {
    input: join(root, "bench/trello_board_page.ts"),
    platform: "browser",
    resolve: { modules },
    transform: { define: { "process.env.NODE_ENV": '"production"' }, jsx: "react-jsx" },
    output: { file: join(out, "trello-board-page.js"), format: "iife" },
  },
  {
    input: join(root, "bench/trello_board.ts"),
    platform: "node",
    external: ["playwright-core"],
    resolve: { modules },
    output: { file: join(out, "trello-board.mjs"), format: "esm" },
  },
];
