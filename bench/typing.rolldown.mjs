// Bundles the typing benchmark's Node driver, resolving packages from the interface's node_modules.
// The WebDriver client stays outside the bundle (it loads files of its own beside it) and is
// required as CommonJS, which resolves its folder imports.
import { join } from "node:path";

const root = join(import.meta.dirname, "..");
const modules = [join(root, "ui/node_modules")];
const out = join(root, "ui/node_modules/.cache/korvane-bench");

export default [
  {
    input: join(root, "bench/typing.ts"),
    platform: "node",
    external: ["selenium-webdriver", /^selenium-webdriver\//],
    resolve: { modules },
    output: { file: join(out, "typing.cjs"), format: "cjs" },
  },
];
