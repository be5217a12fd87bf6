// The page's content policy in a real browser against the real backend: the workbench, the
// editor, the terminal, a Mermaid diagram and the dashboard's worker all work under it without
// a single violation, and every kind of load the interface never makes is refused: a remote
// image, script, style sheet, frame, object, form target, base address, a blob worker and
// a fetch to another origin (the page hears each refusal as a policy violation).
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import type { Browser } from "./support/browser";
import { coreRequests } from "./support/core_log";
import { gitRepo } from "./support/git_repo";
import { e2eSession } from "./support/session";
import type { TestHost } from "./support/testhost";
import { until, WAIT_MS } from "./support/wait";

const session = e2eSession();

// Terminal tabs run the user's shell: bash here, whatever runs the tests.
process.env.SHELL = "/bin/bash";

// Another origin that answers nothing: a refused load never leaves the machine, and one let
// through by mistake would fail instead of reaching a network.
const ELSEWHERE = "http://127.0.0.1:9";

interface Violation {
  directive: string;
  blocked: string;
}

/** Opens the host's page with every policy violation it hears recorded from the first script on. */
async function openRecording(browser: Browser, host: TestHost) {
  await browser.context.addInitScript(() => {
    const seen: { directive: string; blocked: string }[] = [];
    (window as unknown as { __violations: typeof seen }).__violations = seen;
    document.addEventListener("securitypolicyviolation", (event) => {
      seen.push({ directive: event.effectiveDirective, blocked: event.blockedURI });
    });
  });
  return browser.open(host.pageUrl());
}

const violations = (page: Page) => page.evaluate(() => (window as unknown as { __violations: Violation[] }).__violations);

async function setPrefs(host: TestHost, prefs: Record<string, string>): Promise<void> {
  for (const [key, value] of Object.entries(prefs)) expect((await host.call("prefs_set", { key, value })).status).toBe(200);
}

describe("the content policy", () => {
  it("lets the editor save and the terminal run with no violation", async () => {
    const folder = session.projectFolder();
    const notes = join(folder, "notes.txt");
    writeFileSync(notes, "linha\n");
    const { host, browser } = await session.start(folder);
    await setPrefs(host, { "ui.profile": "desenvolvedor", "ui.startMode": "codigo" });
    const { page, errors } = await openRecording(browser, host);

    await page.locator(`[data-files-tab] button[data-path="${notes}"]`).click({ timeout: WAIT_MS });
    const content = page.getByRole("textbox", { name: "Conteúdo de notes.txt" });
    // The cursor goes to the end only once the file's text is in the editor.
    await expect.poll(() => content.textContent(), { timeout: WAIT_MS }).toContain("linha");
    await content.click();
    await page.keyboard.press("Control+End");
    await page.keyboard.type("nova");
    await page.keyboard.press("Control+s");
    await expect.poll(() => readFileSync(notes, "utf8"), { timeout: WAIT_MS }).toBe("linhanova\n");

    const terminal = page.getByTestId("topbar-terminal");
    if ((await terminal.getAttribute("aria-pressed")) !== "true") await terminal.click();
    const view = page.locator("[data-terminal-view][data-pty-id]");
    await view.waitFor({ timeout: WAIT_MS });
    await view.click();
    await page.keyboard.type("echo korvane-$((6*7))");
    await page.keyboard.press("Enter");
    await expect.poll(() => view.locator(".xterm-rows").textContent(), { timeout: WAIT_MS }).toContain("korvane-42");

    expect(await violations(page)).toEqual([]);
    expect(errors).toEqual([]);
  });

  it("draws a Mermaid diagram in a chat with no violation", async () => {
    const folder = gitRepo(session.projectFolder());
    const coreLog = join(session.projectFolder(), "core.log");
    const { host, browser } = await session.start(folder, {
      env: { PATH: `${session.fakeEngines()}:${process.env.PATH ?? ""}`, KORVANE_CORE_LOG: coreLog },
    });
    await setPrefs(host, { "ui.profile": "guiado", "ui.startMode": "inicio" });
    const { page, errors } = await openRecording(browser, host);
    await page.getByTestId("mode-switch").getByRole("button", { name: "Conversar" }).click();
    await page.getByTestId("planejamento-start-text").fill("olá");
    await page.waitForFunction(() => {
      const button = document.querySelector<HTMLButtonElement>('[data-testid="planejamento-start"]');
      return !!button && button.getAttribute("aria-disabled") !== "true" && !button.disabled;
    }, null, { timeout: WAIT_MS });
    await page.getByTestId("planejamento-start").click();

    const started = await until("o session.start", () => coreRequests(coreLog, "session.start")[0]);
    const line = {
      type: "message.text",
      sessionId: started.sessionId,
      project: started.project,
      text: "```mermaid\ngraph TD\n  A[Início] --> B[Fim]\n```",
    };
    expect((await host.call("core_request", { payload: { type: "sim.emit", line } })).status).toBe(200);
    const drawn = page.locator(".md-mermaid-svg img");
    await drawn.waitFor({ timeout: WAIT_MS });
    await expect.poll(() => drawn.evaluate((image: HTMLImageElement) => image.complete && image.naturalWidth > 0), { timeout: WAIT_MS }).toBe(true);

    expect(await violations(page)).toEqual([]);
    expect(errors).toEqual([]);
  });

  it("builds the dashboard in its worker with no violation", async () => {
    const folder = gitRepo(session.projectFolder(), { "README.md": "# loja\n" });
    const { host, browser } = await session.start(folder);
    await setPrefs(host, { "ui.profile": "guiado", "ui.startMode": "codigo" });
    const { page, errors } = await openRecording(browser, host);
    await page.getByTestId("nav-painel").click();
    await page.getByTestId("painel-overview").waitFor({ timeout: WAIT_MS });
    await page.locator('[data-testid="kpi-card"][data-kpi="totalCost"] [data-testid="kpi-value"]').waitFor({ timeout: WAIT_MS });
    expect(page.workers().map((worker) => new URL(worker.url()).pathname)).toContainEqual(expect.stringMatching(/^\/assets\/view\.worker-[\w-]+\.js$/));

    expect(await violations(page)).toEqual([]);
    expect(errors).toEqual([]);
  });

  it("refuses every load the interface never makes, and the page hears each refusal", async () => {
    const { host, browser } = await session.start();
    const { page } = await openRecording(browser, host);
    await page.getByTestId("main-app").waitFor({ timeout: WAIT_MS });

    const outcome = await page.evaluate(async (elsewhere) => {
      const flags = window as unknown as { __inline?: boolean };
      const add = (tag: string, attributes: Record<string, string>, parent: Element = document.body) => {
        const element = document.createElement(tag);
        for (const [name, value] of Object.entries(attributes)) element.setAttribute(name, value);
        parent.appendChild(element);
        return element;
      };
      add("img", { src: `${elsewhere}/foto.png` });
      add("script", { src: `${elsewhere}/codigo.js` });
      add("script", {}).textContent = "window.__inline = true";
      add("link", { rel: "stylesheet", href: `${elsewhere}/estilo.css` }, document.head);
      add("iframe", { src: `${elsewhere}/quadro.html` });
      add("object", { data: `${elsewhere}/objeto.swf` });
      add("base", { href: `${elsewhere}/` }, document.head);
      const form = add("form", { action: `${elsewhere}/enviar`, method: "post" }) as HTMLFormElement;
      form.submit();
      try {
        new Worker(URL.createObjectURL(new Blob(["postMessage(1)"], { type: "text/javascript" })));
      } catch {
        // Refused at once or on loading: the violation says which directive refused it.
      }
      let fetched = "answered";
      try {
        await fetch(`${elsewhere}/dados.json`);
      } catch (error) {
        fetched = String(error);
      }
      return { inline: flags.__inline ?? false, fetched };
    }, ELSEWHERE);

    expect(outcome.inline).toBe(false);
    expect(outcome.fetched).toContain("TypeError");
    const expected = ["base-uri", "connect-src", "form-action", "frame-src", "img-src", "object-src", "script-src-elem", "style-src-elem", "worker-src"];
    const heard = await until("as violações da política", async () => {
      const directives = [...new Set((await violations(page)).map((violation) => violation.directive))].sort();
      return expected.every((directive) => directives.includes(directive)) ? directives : undefined;
    });
    expect(heard).toEqual(expected);
    // The refused subresources are reported by their address (a refused frame, object, form or
    // fetch may be reported by its origin alone, so those are known by their directive above);
    // the inline script by its kind. No eval is tried: code the test evaluates through the
    // browser's debugging channel is exempt from the policy.
    const blocked = (await violations(page)).map((violation) => violation.blocked);
    for (const file of ["foto.png", "codigo.js", "estilo.css"])
      expect(blocked.some((uri) => uri.endsWith(file)), file).toBe(true);
    expect(blocked).toEqual(expect.arrayContaining(["inline"]));
    // The page stayed where it was.
    expect(new URL(page.url()).origin).toBe(new URL(host.pageUrl()).origin);
  });
});
