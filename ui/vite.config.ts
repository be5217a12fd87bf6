import { defineConfig } from "vitest/config";
import type { Plugin } from "vite";
import react from "@vitejs/plugin-react";
import { themeStyleSheet } from "./src/base/theme/stylesheet.ts";

const THEME_MODULE = "virtual:korvane-theme.css";
const AREA_ENTRY_FILE = /\/src\/[a-z]+\/index\.ts$/;

/** Serves the style sheet generated from the design tokens as an importable CSS module. */
function themeStyleSheetPlugin(): Plugin {
  const resolved = "\0" + THEME_MODULE;
  return {
    name: "korvane-theme",
    resolveId: (id) => (id === THEME_MODULE ? resolved : undefined),
    load: (id) => (id === resolved ? themeStyleSheet() : undefined),
  };
}

// The build is embedded into the executable and served from the host's own origin: absolute
// "/assets/" paths, no inline scripts or inlined assets, and no module-preload polyfill.
export default defineConfig({
  plugins: [react(), themeStyleSheetPlugin()],
  base: "/",
  build: {
    outDir: "dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    // Read by the tests that keep the editor and the terminal out of the entry chunk.
    manifest: true,
    rolldownOptions: {
      // An area's entry file (`src/<area>/index.ts`) only names what the others may use. Left
      // with effects of its own, every module it names would join the chunk of whoever imports
      // the entry file, so a panel meant to load on first use would ride in the page's entry.
      treeshake: { moduleSideEffects: [{ test: AREA_ENTRY_FILE, sideEffects: false }] },
      // Scripts written in ASCII alone (other characters as escapes): a single character past
      // Latin-1 makes the engine hold and parse a whole chunk as two-byte text, which slows the
      // start of the page's entry chunk.
      output: { charset: "ascii" },
    },
  },
  test: {
    environment: "happy-dom",
    include: ["src/**/*.test.{ts,tsx}"],
    setupFiles: ["src/test/setup.ts"],
    // A component test renders the whole shell; on a busy machine one takes several seconds, far
    // past vitest's 5 s default, while a hung test still ends here.
    testTimeout: 30_000,
    // Worker threads start faster than child processes; each file still gets its own module graph.
    pool: "threads",
  },
});
