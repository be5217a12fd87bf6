// Fake assistant executables, so the engines count as installed without the real programs.
import { chmodSync, mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

export const ENGINE_NAMES = ["claude", "codex", "agent"] as const;

/**
 * A new folder holding one script per name that prints `version`; the caller removes it.
 * Put it first on the host's PATH.
 */
export function fakeEngineFolder(names: readonly string[] = ENGINE_NAMES, version = "1.0.0"): string {
  const bin = mkdtempSync(join(tmpdir(), "korvane-e2e-bin-"));
  for (const name of names) {
    writeFileSync(join(bin, name), `#!/bin/sh\necho ${version}\n`);
    chmodSync(join(bin, name), 0o755);
  }
  return bin;
}
