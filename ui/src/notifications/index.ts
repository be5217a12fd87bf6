// What the notifications area offers the areas above it: they reach it through here.
export { addNotification } from "./notification_center";
