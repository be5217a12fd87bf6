// Starts build/korvane-testhost in a private temporary environment and talks to it directly.
import { spawn, type ChildProcess } from "node:child_process";
import { mkdtempSync, mkdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { createInterface } from "node:readline";
import { gitIdentityConfig } from "./git_repo";

export const REPO_ROOT = resolve(import.meta.dirname, "../../..");
const TESTHOST = process.env.KORVANE_TESTHOST ?? join(REPO_ROOT, "build/korvane-testhost");

/** A test program built beside the test host (korvane-test-certs, korvane-fake-trello, ...). */
export function besideTestHost(program: string): string {
  return join(dirname(TESTHOST), program);
}
const READY_TIMEOUT_MS = 60_000;

export interface TestHost {
  /** The host's origin with a trailing "/". */
  url: string;
  token: string;
  dataDir: string;
  /** The page address of a window label. */
  pageUrl(label?: string): string;
  /** Calls a command as the window `label` would, answering the HTTP status and the decoded body. */
  call(command: string, args?: Record<string, unknown>, label?: string): Promise<{ status: number; body: unknown }>;
  /** A test control under `/__test/`. */
  control(path: string, method?: "GET" | "POST", body?: unknown): Promise<unknown>;
  /** The commands of the list that the backend does not serve yet (not built or not set up). */
  missing(probes: Record<string, Record<string, unknown>>): Promise<string[]>;
  stop(): Promise<void>;
}

const NOT_SERVED = /^(não implementado|state not managed)/;

function waitForReady(child: ChildProcess): Promise<{ url: string; token: string }> {
  return new Promise((resolvePromise, reject) => {
    const stderr: string[] = [];
    child.stderr!.on("data", (chunk) => stderr.push(String(chunk)));
    const timer = setTimeout(() => reject(new Error(`testhost não ficou pronto: ${stderr.join("")}`)), READY_TIMEOUT_MS);
    const lines = createInterface({ input: child.stdout! });
    lines.on("line", (line) => {
      const match = /^KORVANE_TESTHOST_READY (\S+) (\S+)$/.exec(line);
      if (!match) return;
      clearTimeout(timer);
      resolvePromise({ url: match[1], token: match[2] });
    });
    child.on("exit", (code) => {
      clearTimeout(timer);
      reject(new Error(`testhost terminou (${code}): ${stderr.join("")}`));
    });
  });
}

export interface TestHostOptions {
  /** Variables added to the host's environment (and so to the stand-in core's). */
  env?: Record<string, string>;
}

/** Starts the test host, optionally with a folder opened in window `main`. */
export async function startTestHost(folder?: string, options: TestHostOptions = {}): Promise<TestHost> {
  const root = mkdtempSync(join(tmpdir(), "korvane-e2e-"));
  const dataDir = join(root, "data");
  const runtimeDir = join(root, "run");
  const home = join(root, "home");
  for (const dir of [dataDir, runtimeDir, home]) mkdirSync(dir, { recursive: true, mode: 0o700 });
  // The host's own git commits (a commit from the git tab, a run's phase) need an identity.
  writeFileSync(join(home, ".gitconfig"), gitIdentityConfig());
  // Hosts run side by side: each gets an ephemeral port and its own folders, whatever the
  // calling environment holds.
  const child = spawn(TESTHOST, folder ? [folder] : [], {
    env: {
      ...process.env,
      KORVANE_TESTHOST_PORT: "0",
      KORVANE_DATA_DIR: dataDir,
      XDG_RUNTIME_DIR: runtimeDir,
      HOME: home,
      XDG_DATA_HOME: join(home, ".local/share"),
      XDG_CONFIG_HOME: join(home, ".config"),
      XDG_CACHE_HOME: join(home, ".cache"),
      XDG_STATE_HOME: join(home, ".local/state"),
      // The update check goes to a closed loopback port, never to the real update server.
      KORVANE_UPDATE_BASE: "https://127.0.0.1:9/harness",
      ...options.env,
    },
    stdio: ["ignore", "pipe", "pipe"],
  });
  const exited = new Promise<void>((done) => child.once("exit", () => done()));
  const { url, token } = await waitForReady(child);

  const request = async (path: string, init: RequestInit) => {
    const headers = new Headers(init.headers);
    headers.set("X-Korvane-Token", token);
    return fetch(new URL(path, url), { ...init, headers });
  };

  const testHost: TestHost = {
    url,
    token,
    dataDir,
    pageUrl: (label = "main") => `${url}?${new URLSearchParams({ label, token })}`,
    async call(command, args = {}, label = "main") {
      const response = await request(`/ipc/${command}?label=${encodeURIComponent(label)}`, {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify(args),
      });
      const text = await response.text();
      return { status: response.status, body: text === "" ? null : JSON.parse(text) };
    },
    async missing(probes) {
      const missing: string[] = [];
      for (const [command, args] of Object.entries(probes)) {
        const answer = await testHost.call(command, args);
        if (answer.status !== 200 && typeof answer.body === "string" && NOT_SERVED.test(answer.body)) {
          missing.push(command);
        }
      }
      return missing;
    },
    async control(path, method = "POST", body) {
      const response = await request(`/__test/${path}`, {
        method,
        headers: body === undefined ? {} : { "Content-Type": "application/json" },
        body: body === undefined ? undefined : JSON.stringify(body),
      });
      if (!response.ok) throw new Error(`/__test/${path}: ${response.status} ${await response.text()}`);
      const text = await response.text();
      return text === "" ? null : JSON.parse(text);
    },
    async stop() {
      if (child.exitCode === null && child.signalCode === null) {
        child.kill("SIGTERM");
        const killer = setTimeout(() => child.kill("SIGKILL"), 20_000);
        await exited;
        clearTimeout(killer);
      }
      rmSync(root, { recursive: true, force: true });
    },
  };
  return testHost;
}
