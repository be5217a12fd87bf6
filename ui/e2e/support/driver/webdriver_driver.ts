// The UiDriver over WebKitGTK's WebDriver: WebKitWebDriver starts the test build of the desktop
// program (build/korvane-automation) on a folder in a private environment, and the session drives
// its window `main`, which shows the embedded interface as the installed program does.
// Pointer clicks go through W3C pointer actions at viewport points, which reach the page as a
// person's pointer does (overlay scroll bars included).
import { spawn, type ChildProcess } from "node:child_process";
import { writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { Key, Origin, WebDriver } from "selenium-webdriver";
import { Executor, HttpClient } from "selenium-webdriver/http";
import { endProcessesIn } from "../environment_processes";
import { testEnvironment, type TestEnvironment } from "../test_environment";
import { until, WAIT_MS } from "../wait";
import { boxInPage, keepPaintingInPage, stopPaintingInPage, viewportInPage } from "./page_functions";
import type { PageFunction, UiDriver } from "./ui_driver";

const WEBDRIVER = process.env.KORVANE_WEBKIT_WEBDRIVER ?? "/usr/bin/WebKitWebDriver";

export interface WebKitOptions {
  /** The program WebKitWebDriver starts, with its arguments (the folder last). */
  program: string;
  args: string[];
  /** Variables added to the program's environment. */
  env?: Record<string, string>;
  /** How long the session may take to open (default a minute). */
  sessionLimitMs?: number;
}

export interface WebKitWindow {
  ui: UiDriver;
  environment: TestEnvironment;
  /** The handles of the program's windows the session can drive, its project windows included. */
  windowHandles(): Promise<string[]>;
  /** Makes `ui` drive the window of `handle` from now on. */
  switchTo(handle: string): Promise<void>;
  /** Ends the session, the program and the driver, and removes the private folders. */
  stop(): Promise<void>;
}

/** A free loopback port for the driver to listen on. */
function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const address = server.address();
      server.close(() => (typeof address === "object" && address ? resolve(address.port) : reject(new Error("sem porta"))));
    });
  });
}

/** Starts WebKitWebDriver in `env` and waits until it answers its status as ready. */
async function startWebDriver(env: Record<string, string>): Promise<{ url: string; process: ChildProcess; output: string[] }> {
  const port = await freePort();
  const output: string[] = [];
  const child = spawn(WEBDRIVER, [`--port=${port}`, "--host=127.0.0.1"], { env, stdio: ["ignore", "pipe", "pipe"] });
  child.stdout!.on("data", (chunk) => output.push(String(chunk)));
  child.stderr!.on("data", (chunk) => output.push(String(chunk)));
  const url = `http://127.0.0.1:${port}`;
  try {
    await until("o WebKitWebDriver", async () => {
      if (child.exitCode !== null) throw new Error(`WebKitWebDriver terminou: ${output.join("")}`);
      try {
        const status = (await (await fetch(`${url}/status`)).json()) as { value?: { ready?: boolean } };
        return status.value?.ready ? true : undefined;
      } catch {
        return undefined;
      }
    }, 10_000);
  } catch (error) {
    child.kill("SIGKILL");
    throw error;
  }
  return { url, process: child, output };
}

async function stopProcess(child: ChildProcess): Promise<void> {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const exited = new Promise<void>((done) => child.once("exit", () => done()));
  child.kill("SIGTERM");
  const killer = setTimeout(() => child.kill("SIGKILL"), 5_000);
  await exited;
  clearTimeout(killer);
}

/** Opens a WebDriver session on the program, whose window shows the interface once it answers. */
export async function startWebKit(options: WebKitOptions, screenshotPath: (name: string) => string): Promise<WebKitWindow> {
  const environment = testEnvironment(options.env);
  let server: Awaited<ReturnType<typeof startWebDriver>> | null = null;
  let driver: WebDriver | null = null;
  const stop = async () => {
    // Quitting closes the window, which ends the program.
    await driver?.quit().catch(() => undefined);
    if (server) await stopProcess(server.process);
    await endProcessesIn(environment.dataDir);
    environment.remove();
  };
  try {
    server = await startWebDriver(environment.env);
    const capabilities = { "webkitgtk:browserOptions": { binary: options.program, args: options.args } };
    const session = WebDriver.createSession(new Executor(new HttpClient(server.url)), capabilities);
    const opening = session.getSession().then(() => session);
    opening.catch(() => undefined);  // a session given up on may still fail later
    const started = await Promise.race([
      opening,
      new Promise<null>((resolve) => setTimeout(() => resolve(null), options.sessionLimitMs ?? 60_000)),
    ]);
    if (!started) throw new Error(`a sessão WebDriver não abriu: ${server.output.join("")}`);
    driver = started;
    await driver.manage().setTimeouts({ script: WAIT_MS });
    const ui = webDriverUi(driver, screenshotPath);
    await until("a interface na janela", () => ui.evaluate(() => (document.querySelector('[data-testid="status-bar"]') ? true : undefined)));
    const driving = driver;
    return {
      ui,
      environment,
      stop,
      windowHandles: () => limited("janelas", driving.getAllWindowHandles()),
      switchTo: (handle) => limited("troca de janela", driving.switchTo().window(handle)),
    };
  } catch (error) {
    await stop();
    throw error;
  }
}

/** The command's answer, or a failure naming it when none comes within the limit. */
function limited<T>(what: string, command: Promise<T>, limitMs = WAIT_MS + 5_000): Promise<T> {
  let timer: NodeJS.Timeout | undefined;
  const limit = new Promise<never>((_, reject) => {
    timer = setTimeout(() => reject(new Error(`o WebKitWebDriver não respondeu a tempo: ${what}`)), limitMs);
  });
  return Promise.race([command, limit]).finally(() => clearTimeout(timer));
}

/** The W3C session's page as a UiDriver; every command has a limit. */
export function webDriverUi(driver: WebDriver, screenshotPath: (name: string) => string): UiDriver {
  // WebDriver answers a page's undefined as null: it is sent as its own mark, so that a wait on a
  // function answering undefined until its moment goes on waiting.
  const evaluate = <A extends unknown[], R>(fn: PageFunction<A, R>, ...args: A): Promise<R> =>
    limited(`script ${fn.name || "anônimo"}`, driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       Promise.resolve().then(() => (${fn.toString()}).apply(null, ${JSON.stringify(args)}))
         .then((value) => done(value === undefined ? { undefined: true } : { value }), (error) => done({ error: String(error) }));`,
    )).then((answer) => {
      const { value, error } = answer as { value?: R; error?: string };
      if (error !== undefined) throw new Error(`no WebKitGTK: ${error}`);
      return value as R;
    });
  const ui: UiDriver = {
    engine: "webkitgtk",
    async setSize(width, height) {
      // The window's outer size is asked for; what the page gets is then corrected by the difference.
      await limited("tamanho da janela", driver.manage().window().setRect({ width, height }));
      let size = await until("o tamanho da janela", async () => {
        const now = await evaluate(viewportInPage);
        return now.width > 0 ? now : undefined;
      });
      if (size.width !== width || size.height !== height) {
        await limited("tamanho da janela", driver.manage().window().setRect({ width: 2 * width - size.width, height: 2 * height - size.height }));
        size = await until("o tamanho da janela", async () => {
          const now = await evaluate(viewportInPage);
          return now.width === width && now.height === height ? now : undefined;
        }, 5_000).catch(() => size);
      }
      if (size.width !== width || size.height !== height) throw new Error(`a janela ficou ${size.width}×${size.height}`);
    },
    box: (target, reveal = false) => evaluate(boxInPage, target.css, target.name ?? null, reveal),
    async clickAt(x, y) {
      const actions = driver.actions({ async: true }).move({ x: Math.round(x), y: Math.round(y), origin: Origin.VIEWPORT });
      await limited(`clique em ${Math.round(x)},${Math.round(y)}`, actions.press().release().perform());
    },
    async drag(from, to) {
      const point = ({ x, y }: { x: number; y: number }) => ({ x: Math.round(x), y: Math.round(y), origin: Origin.VIEWPORT });
      const actions = driver.actions({ async: true }).move(point(from)).press().move({ ...point(to), duration: 200 }).release();
      await limited("arrasto", actions.perform());
    },
    async type(text) {
      await limited("digitação", driver.actions({ async: true }).sendKeys(text).perform());
    },
    async press(key) {
      const codes = { Enter: Key.ENTER, Escape: Key.ESCAPE, Tab: Key.TAB, ArrowDown: Key.ARROW_DOWN, ArrowUp: Key.ARROW_UP } as const;
      await limited(`tecla ${key}`, driver.actions({ async: true }).sendKeys(codes[key]).perform());
    },
    async pressWithCtrl(key) {
      await limited(`Ctrl+${key}`, driver.actions({ async: true }).keyDown(Key.CONTROL).sendKeys(key).keyUp(Key.CONTROL).perform());
    },
    evaluate,
    async call(command, args = {}) {
      const answer = await evaluate(
        async (name: string, json: string) => {
          const handler = (window as unknown as { webkit: { messageHandlers: { korvane: { postMessage(m: unknown): Promise<unknown> } } } }).webkit
            .messageHandlers.korvane;
          const reply = await handler.postMessage({ cmd: name, args: json });
          return typeof reply === "string" ? JSON.parse(reply) : reply;
        },
        command,
        JSON.stringify(args),
      );
      const { ok, err } = (answer ?? {}) as { ok?: unknown; err?: unknown };
      if (err !== undefined) throw new Error(`${command}: ${JSON.stringify(err)}`);
      return ok ?? null;
    },
    async reload() {
      await limited("recarga", driver.navigate().refresh());
      await until("a interface na janela", () => evaluate(() => (document.querySelector('[data-testid="status-bar"]') ? true : undefined)));
    },
    // A capture is for a person to look at, never a check. WebKitGTK's driver answers it with the
    // page's next painted frame, so the page is kept painting meanwhile; a capture that still gets
    // no answer is reported and leaves the test to go on.
    async screenshot(name) {
      try {
        await evaluate(keepPaintingInPage);
        writeFileSync(screenshotPath(`webkit-${name}.png`), Buffer.from(await limited("captura", driver.takeScreenshot(), 10_000), "base64"));
      } catch (error) {
        console.warn(`webkit-${name}.png: ${String(error)}`);
      } finally {
        await evaluate(stopPaintingInPage).catch(() => undefined);
      }
    },
    errors: () => [],
  };
  return ui;
}
