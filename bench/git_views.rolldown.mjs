// Bundles the git-views benchmark: the Node driver and the page's two scripts, all resolving packages
// from the interface's node_modules.
import { join } from "node:path";

const root = join(import.meta.dirname, "..");
const modules = [join(root, "ui/node_modules")];
const out = join(root, "ui/node_modules/.cache/korvane-bench");

export default [
  {
    input: join(root, "bench/git_views_hooks.ts"),
    platform: "browser",
    resolve: { modules },
    output: { file: join(out, "git-views-hooks.js"), format: "iife" },
  },
  {
    input: join(root, "bench/git_views_page.ts"),
    platform: "browser",
    resolve: { modules },
    output: { file: join(out, "git-views-page.js"), format: "iife" },
  },
  {
    input: join(root, "bench/git_views.ts"),
    platform: "node",
    external: ["playwright-core"],
    resolve: { modules },
    output: { file: join(out, "git-views.mjs"), format: "esm" },
  },
];
