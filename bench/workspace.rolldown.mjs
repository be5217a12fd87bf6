// Bundles the workspace benchmark: the Node driver, and the bare components for the page, both
// resolving packages from the interface's node_modules.
import { join } from "node:path";

const root = join(import.meta.dirname, "..");
const modules = [join(root, "ui/node_modules")];
const out = join(root, "ui/node_modules/.cache/korvane-bench");

export default [
  {
    input: join(root, "bench/workspace_page.ts"),
    platform: "browser",
    resolve: { modules },
    output: { file: join(out, "workspace-page.js"), format: "iife" },
  },
  {
    input: join(root, "bench/workspace.ts"),
    platform: "node",
    external: ["playwright-core"],
    resolve: { modules },
    output: { file: join(out, "workspace.mjs"), format: "esm" },
  },
];
