import { availableParallelism } from "node:os";
import { defineConfig } from "vitest/config";

// End-to-end tests: the production build in headless Chromium against the real backend
// (korvane-testhost). Each test starts its own host (ephemeral port, private folders) and browser,
// so files run side by side; tests inside a file run one after another. Each worker drives a
// host and a Chromium, so the count follows the cores: half of them, at least 2 and at most 4
// (`--maxWorkers` on the command line overrides it).
const workers = Math.max(2, Math.min(4, Math.floor(availableParallelism() / 2)));

export default defineConfig({
  test: {
    environment: "node",
    include: ["e2e/**/*.e2e.ts"],
    fileParallelism: true,
    maxWorkers: workers,
    testTimeout: 120_000,
    hookTimeout: 120_000,
    // A page on a busy machine can take seconds to settle; a poll still ends at its limit.
    expect: { poll: { timeout: 15_000 } },
  },
});
