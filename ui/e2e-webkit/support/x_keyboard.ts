// The X keyboard and pointer of the virtual display, as a person's: the typing-keys helper
// (bench/typing_keys.c) sends keys and clicks through the X server's test extension, so they reach
// the desktop window the way a typist's do, queued in GTK and WebKit with nothing waiting on the
// page between them, and reports what the X server draws after each key. Points are the page's;
// the helper is told the screen's, the page's origin added (the web view fills the window).
import { spawn, type ChildProcessWithoutNullStreams } from "node:child_process";
import { createInterface } from "node:readline";

/**
 * The box around what was drawn from a key until the next (null when nothing was), and the
 * milliseconds from the key to the first drawing after it (-1 when none came).
 */
export interface KeyPaint {
  ms: number;
  box: { left: number; top: number; width: number; height: number } | null;
}

export interface XKeyboard {
  /** Moves the pointer to the page point and gives the window under it the X keyboard. */
  focus(x: number, y: number): Promise<void>;
  /** Types `text` (printable ASCII), one key every `gapMs`; answers once the last key is sent. */
  type(text: string, gapMs: number): Promise<void>;
  /** Types `text` one key every `gapMs` and answers what each key had drawn. */
  measure(text: string, gapMs: number): Promise<KeyPaint[]>;
  /** A press and release of the first button at the page point. */
  click(x: number, y: number): Promise<void>;
  /** Answers once nothing was drawn on the screen for `ms` (at most 10 s). */
  quiet(ms: number): Promise<void>;
  stop(): void;
}

const ANSWER_LIMIT_MS = 60_000;

/** Starts the helper on the display in DISPLAY and finds the window whose page it will type into. */
export async function startXKeyboard(helper: string): Promise<XKeyboard> {
  const child: ChildProcessWithoutNullStreams = spawn(helper, [], { stdio: ["pipe", "pipe", "pipe"] });
  const errors: string[] = [];
  child.stderr.on("data", (chunk) => errors.push(String(chunk)));
  const lines = createInterface({ input: child.stdout });
  const waiting: Array<(line: string | null) => void> = [];
  const queued: string[] = [];
  lines.on("line", (line) => (waiting.length > 0 ? waiting.shift()!(line) : queued.push(line)));
  child.once("exit", () => waiting.splice(0).forEach((answer) => answer(null)));

  const nextLine = (what: string) =>
    new Promise<string>((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`typing-keys não respondeu: ${what}`)), ANSWER_LIMIT_MS);
      const take = (line: string | null) => {
        clearTimeout(timer);
        if (line === null) reject(new Error(`typing-keys terminou: ${errors.join("")}`));
        else if (line.startsWith("error ")) reject(new Error(`typing-keys: ${line.slice(6)}`));
        else resolve(line);
      };
      if (queued.length > 0) take(queued.shift()!);
      else waiting.push(take);
    });
  const ask = (command: string) => {
    child.stdin.write(`${command}\n`);
    return nextLine(command);
  };

  let origin: { x: number; y: number };
  try {
    const [, x, y] = (await ask("window")).split(" ").map(Number);
    origin = { x, y };
  } catch (error) {
    child.kill("SIGKILL");
    throw error;
  }
  const screen = (x: number, y: number) => `${Math.round(origin.x + x)} ${Math.round(origin.y + y)}`;

  return {
    async focus(x, y) {
      await ask(`focus ${screen(x, y)}`);
    },
    async type(text, gapMs) {
      await ask(`type ${gapMs} ${text}`);
    },
    async measure(text, gapMs) {
      child.stdin.write(`measure ${gapMs} ${text}\n`);
      const paints: KeyPaint[] = [];
      for (let line = await nextLine("measure"); line !== "done"; line = await nextLine("measure")) {
        const [, , ms, x, y, width, height] = line.split(" ").map(Number);
        paints.push({ ms, box: width === 0 ? null : { left: x - origin.x, top: y - origin.y, width, height } });
      }
      return paints;
    },
    async click(x, y) {
      await ask(`click ${screen(x, y)}`);
    },
    async quiet(ms) {
      await ask(`quiet ${ms}`);
    },
    stop() {
      child.stdin.end();
      child.kill("SIGTERM");
    },
  };
}
