// Bundles the dashboard loader benchmark: the Node driver, and the page side with the dashboard's
// reads and view, both resolving packages from the interface's node_modules.
import { join } from "node:path";

const root = join(import.meta.dirname, "..");
const modules = [join(root, "ui/node_modules")];
const out = join(root, "ui/node_modules/.cache/korvane-bench");

export default [
  {
    input: join(root, "bench/painel_loader_page.ts"),
    platform: "browser",
    resolve: { modules },
    transform: { define: { "process.env.NODE_ENV": '"production"' } },
    output: { file: join(out, "painel-loader-page.js"), format: "iife" },
  },
  {
    input: join(root, "bench/painel_loader.ts"),
    platform: "node",
    external: ["playwright-core"],
    resolve: { modules },
    output: { file: join(out, "painel-loader.mjs"), format: "esm" },
  },
];
