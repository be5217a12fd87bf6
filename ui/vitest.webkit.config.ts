import { availableParallelism } from "node:os";
import { defineConfig } from "vitest/config";

// Browser tests in WebKitGTK, the engine of the desktop window: the test build of the desktop
// program driven through WebKitWebDriver under Xvfb (scripts/tests.d/ui-webkit). Each test starts
// its own driver and program in private folders, so files run side by side; a program and its web
// process take about two cores while they start, so a quarter of the cores, 2 to 3.
const workers = Math.max(2, Math.min(3, Math.floor(availableParallelism() / 4)));

export default defineConfig({
  test: {
    environment: "node",
    include: ["e2e-webkit/**/*.e2e.ts"],
    fileParallelism: true,
    maxWorkers: workers,
    testTimeout: 180_000,
    hookTimeout: 60_000,
  },
});
