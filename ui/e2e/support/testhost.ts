// Starts build/korvane-testhost in a private temporary environment and talks to it directly.
import { spawn, type ChildProcess } from "node:child_process";
import { dirname, join, resolve } from "node:path";
import { createInterface } from "node:readline";
import { testEnvironment } from "./test_environment";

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
  // Hosts run side by side: each gets an ephemeral port and its own folders, whatever the
  // calling environment holds.
  const environment = testEnvironment({ KORVANE_TESTHOST_PORT: "0", ...options.env });
  const dataDir = environment.dataDir;
  const child = spawn(TESTHOST, folder ? [folder] : [], {
    env: environment.env,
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
      environment.remove();
    },
  };
  return testHost;
}
