// The private environment a program under test runs in: its own data, runtime and home folders
// (the home holding the test git identity), whatever the calling environment holds, and an update
// check that goes to a closed loopback port, never to the real update server.
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { gitIdentityConfig } from "./git_repo";

export interface TestEnvironment {
  dataDir: string;
  /** The environment to start the program with. */
  env: Record<string, string>;
  /** Removes the folders. */
  remove(): void;
}

/** New private folders and the environment naming them, with `extra` added last. */
export function testEnvironment(extra: Record<string, string> = {}): TestEnvironment {
  const root = mkdtempSync(join(tmpdir(), "korvane-e2e-"));
  const dataDir = join(root, "data");
  const runtimeDir = join(root, "run");
  const home = join(root, "home");
  for (const dir of [dataDir, runtimeDir, home]) mkdirSync(dir, { recursive: true, mode: 0o700 });
  // The program's own git commits (a commit from the git tab, a run's phase) need an identity.
  writeFileSync(join(home, ".gitconfig"), gitIdentityConfig());
  const env: Record<string, string> = {
    ...(process.env as Record<string, string>),
    KORVANE_DATA_DIR: dataDir,
    XDG_RUNTIME_DIR: runtimeDir,
    HOME: home,
    XDG_DATA_HOME: join(home, ".local/share"),
    XDG_CONFIG_HOME: join(home, ".config"),
    XDG_CACHE_HOME: join(home, ".cache"),
    XDG_STATE_HOME: join(home, ".local/state"),
    KORVANE_UPDATE_BASE: "https://127.0.0.1:9/harness",
    ...extra,
  };
  return { dataDir, env, remove: () => rmSync(root, { recursive: true, force: true }) };
}
