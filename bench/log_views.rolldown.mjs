// Bundles the log view benchmarks (conversation log, run log view): each Node driver, and each
// page entry with the real interface modules, resolving packages from the interface's node_modules.
import { join } from "node:path";

const root = join(import.meta.dirname, "..");
const modules = [join(root, "ui/node_modules")];
const out = join(root, "ui/node_modules/.cache/korvane-bench");
const page = (name) => ({
  input: join(root, `bench/${name}_page.tsx`),
  platform: "browser",
  resolve: { modules },
  transform: { define: { "process.env.NODE_ENV": '"production"' }, jsx: "react-jsx" },
  output: { file: join(out, `${name}-page.js`), format: "iife", codeSplitting: false },
});
const driver = (name) => ({
  input: join(root, `bench/${name}.ts`),
  platform: "node",
  external: ["playwright-core"],
  resolve: { modules },
  output: { file: join(out, `${name}.mjs`), format: "esm" },
});

export default [page("conversation_log"), driver("conversation_log"), page("run_log_view"), driver("run_log_view")];
