// A test server program started for one test: spawned with its arguments, ready once it prints
// its line, stopped with SIGTERM (SIGKILL after 5 s). And one HTTPS request to such a server,
// trusting the test CA only.
import { spawn } from "node:child_process";
import { request } from "node:https";
import { createInterface } from "node:readline";

const READY_TIMEOUT_MS = 20_000;
const REQUEST_TIMEOUT_MS = 10_000;

export interface TestProgram {
  /** What followed the ready marker on the program's ready line. */
  ready: string;
  stop(): Promise<void>;
}

export async function startTestProgram(path: string, args: string[], readyMarker: string): Promise<TestProgram> {
  const name = path.split("/").at(-1);
  const child = spawn(path, args, { stdio: ["ignore", "pipe", "pipe"] });
  const exited = new Promise<void>((done) => child.once("exit", () => done()));
  const ready = await new Promise<string>((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`${name} não ficou pronto`)), READY_TIMEOUT_MS);
    createInterface({ input: child.stdout! }).on("line", (line) => {
      if (!line.startsWith(`${readyMarker} `)) return;
      clearTimeout(timer);
      resolve(line.slice(readyMarker.length + 1).trim());
    });
    child.once("exit", (code) => {
      clearTimeout(timer);
      reject(new Error(`${name} terminou (${code})`));
    });
  });
  return {
    ready,
    async stop() {
      if (child.exitCode !== null || child.signalCode !== null) return;
      child.kill("SIGTERM");
      const killer = setTimeout(() => child.kill("SIGKILL"), 5_000);
      await exited;
      clearTimeout(killer);
    },
  };
}

/** Sends one request; answers the body's text, or fails on a status of 400 or more. */
export function httpsText(url: string, ca: Buffer, method: "GET" | "POST", body?: unknown): Promise<string> {
  return new Promise<string>((resolve, reject) => {
    const sent = request(
      url,
      { method, ca, timeout: REQUEST_TIMEOUT_MS, headers: body === undefined ? {} : { "Content-Type": "application/json" } },
      (response) => {
        const chunks: Buffer[] = [];
        response.on("data", (chunk: Buffer) => chunks.push(chunk));
        response.on("end", () => {
          const text = Buffer.concat(chunks).toString("utf8");
          if ((response.statusCode ?? 500) >= 400) reject(new Error(`${url}: ${response.statusCode} ${text}`));
          else resolve(text);
        });
      },
    );
    sent.on("timeout", () => sent.destroy(new Error(`${url}: sem resposta`)));
    sent.on("error", reject);
    sent.end(body === undefined ? undefined : JSON.stringify(body));
  });
}
