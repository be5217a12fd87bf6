import { defineConfig } from "vitest/config";

// End-to-end tests: the production build in headless Chromium against the real backend
// (korvane-testhost). One file at a time; each test starts its own host and browser.
export default defineConfig({
  test: {
    environment: "node",
    include: ["e2e/**/*.e2e.ts"],
    fileParallelism: false,
    testTimeout: 120_000,
    hookTimeout: 120_000,
  },
});
