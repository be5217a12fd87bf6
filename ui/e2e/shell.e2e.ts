// The interface's shell in a real browser against the real backend.
import { describe, expect, it } from "vitest";
import { colourEntries } from "../src/base/theme/tokens";
import { e2eSession } from "./support/session";

const { start, projectFolder, needBackend, screenshot, host: runningHost } = e2eSession();

const PREFERENCES = { prefs_get: { key: "layout" }, projects_recent: {} };
const PROJECTS = { project_current: {} };

async function preference(key: string): Promise<unknown> {
  const answer = await runningHost().call("prefs_get", { key });
  expect(answer.status).toBe(200);
  return answer.body;
}

describe("first start", () => {
  it("shows the onboarding; Guiado writes its preferences and the window opens in Início", async (context) => {
    const { host, browser } = await start();
    await needBackend(context, { ...PREFERENCES, ...PROJECTS, gui_log: { message: "e2e: primeiro início" } });
    const { page, commandCounts, errors } = await browser.open(host.pageUrl());
    const onboarding = page.getByTestId("profile-onboarding");
    await onboarding.waitFor();
    await expect(onboarding.textContent()).resolves.toContain("Como você quer usar o Korvane?");
    await page.screenshot({ path: screenshot("onboarding.png") });

    await page.keyboard.press("Escape");
    await expect(onboarding.isVisible()).resolves.toBe(true);

    await page.locator('[data-profile="guiado"]').click();
    await onboarding.waitFor({ state: "detached" });
    expect(await preference("ui.profile")).toBe("guiado");
    expect(await preference("ui.technicalDetails")).toBe(false);
    expect(await preference("ui.hideToolCommands")).toBe(true);
    expect(await preference("ui.startMode")).toBe("inicio");
    await expect(page.getByTestId("mode-screen-title").textContent()).resolves.toBe("Início");

    // The production build mounts once: every start-up command is called exactly once, but for
    // the recent projects, which the welcome screen reloads when it shows.
    for (const command of ["project_current", "gui_log"]) {
      expect(commandCounts.get(command), command).toBe(1);
    }
    await page.getByTestId("welcome-screen").waitFor();
    expect(commandCounts.get("projects_recent")).toBe(2);
    expect(commandCounts.get("prefs_set")).toBe(4);
    expect(errors).toEqual([]);
    await page.screenshot({ path: screenshot("main-mount.png") });
  });

  it("a later start with a stored profile skips the onboarding", async (context) => {
    const { host, browser } = await start();
    await needBackend(context, PREFERENCES);
    expect((await host.call("prefs_set", { key: "ui.profile", value: "desenvolvedor" })).status).toBe(200);
    expect((await host.call("prefs_set", { key: "ui.startMode", value: "codigo" })).status).toBe(200);
    const { page } = await browser.open(host.pageUrl());
    await page.getByTestId("main-app").waitFor();
    await page.waitForFunction(() => document.querySelector('[data-mode-screen]') !== null);
    await expect(page.getByTestId("profile-onboarding").count()).resolves.toBe(0);
  });
});

describe("the page", () => {
  it("is themed from the tokens: 121 colours, the dark scheme and the five fonts", async () => {
    const { host, browser } = await start();
    const { page } = await browser.open(host.pageUrl());
    await page.getByTestId("main-app").waitFor();
    const sheet = await page.evaluate((names) => {
      const style = getComputedStyle(document.documentElement);
      const probe = document.createElement("span");
      document.body.appendChild(probe);
      const resolved = (colour: string) => {
        probe.style.color = colour;
        return getComputedStyle(probe).color;
      };
      return {
        colours: names.map(([name, value]) => [name, resolved(`var(--color-${name})`), resolved(value)]),
        scheme: style.colorScheme,
        bodyBackground: getComputedStyle(document.body).backgroundColor,
        lang: document.documentElement.lang,
        title: document.title,
        inlineScripts: [...document.scripts].filter((script) => !script.src).length,
        moduleScripts: [...document.scripts].filter((script) => script.type === "module").length,
        styleSheets: document.querySelectorAll('link[rel="stylesheet"]').length,
      };
    }, colourEntries());
    expect(sheet.colours).toHaveLength(121);
    for (const [name, fromSheet, fromTokens] of sheet.colours) {
      expect(fromSheet, name).toBe(fromTokens);
    }
    expect(sheet).toMatchObject({
      scheme: "dark",
      bodyBackground: "rgb(22, 24, 28)",
      lang: "pt-BR",
      title: "Korvane",
      inlineScripts: 0,
      moduleScripts: 1,
      styleSheets: 1,
    });
    const fonts = await page.evaluate(async () => {
      const faces = ['400 13px "Geist"', '500 13px "Geist"', '600 13px "Geist"', '400 13px "Geist Mono"', '500 13px "Geist Mono"'];
      await Promise.all(faces.map((face) => document.fonts.load(face)));
      return faces.map((face) => document.fonts.check(face));
    });
    expect(fonts).toEqual([true, true, true, true, true]);
    await page.screenshot({ path: screenshot("themed-page.png") });
  });

  it("with reduced motion the indeterminate progress bar stands still and fills its track", async () => {
    const { host, browser } = await start();
    const { page } = await browser.open(host.pageUrl());
    await page.getByTestId("main-app").waitFor();
    const measure = () =>
      page.evaluate(() => {
        const track = document.createElement("div");
        track.className = "progress-indeterminate";
        track.style.width = "200px";
        track.style.height = "4px";
        const bar = document.createElement("div");
        bar.className = "progress-bar";
        track.appendChild(bar);
        document.body.appendChild(track);
        const style = getComputedStyle(bar);
        const result = { animation: style.animationName, width: bar.getBoundingClientRect().width };
        track.remove();
        return result;
      });
    expect(await measure()).toEqual({ animation: "progress-indeterminate", width: 80 });
    await page.emulateMedia({ reducedMotion: "reduce" });
    expect(await measure()).toEqual({ animation: "none", width: 200 });
  });

  it("an opened folder is the window's project and names the page", async (context) => {
    const folder = projectFolder();
    const { host, browser } = await start(folder);
    await needBackend(context, PROJECTS);
    const { page } = await browser.open(host.pageUrl());
    await page.waitForFunction((path) => document.title.startsWith(path), folder);
    expect(await page.title()).toMatch(/ — Korvane$/);
  });
});

describe("closing a window with active work", () => {
  it("shows the close dialog and Confirm calls app_close_confirm", async (context) => {
    const folder = projectFolder();
    const { host, browser } = await start(folder);
    await needBackend(context, { ...PREFERENCES, ...PROJECTS, app_active_processes: {} });
    expect((await host.call("prefs_set", { key: "ui.profile", value: "guiado" })).status).toBe(200);
    const { page, commandCounts } = await browser.open(host.pageUrl());
    await page.getByTestId("main-app").waitFor();
    const project = ((await host.call("project_current")).body as { path: string }).path;

    const started = await host.call("core_request", {
      payload: {
        type: "sim.emit",
        line: { type: "session.started", sessionId: "s1", session_id: "a1", project, command: "planning" },
      },
    });
    if (started.status !== 200 && /^não implementado/.test(String(started.body))) {
      context.skip("o backend ainda não atende: core_request");
    }
    expect(started.status).toBe(200);
    await expect
      .poll(async () => ((await host.call("app_active_processes")).body as unknown[]).length, { timeout: 30_000 })
      .toBe(1);

    await host.control("windows/main/close");
    const dialog = page.getByRole("dialog", { name: "Fechar o app com processo ativo?" });
    await dialog.waitFor();
    await expect(dialog.getByRole("listitem").first().getAttribute("data-kind")).resolves.toBe("sessão");
    await page.screenshot({ path: screenshot("close-dialog.png") });
    await dialog.getByRole("button", { name: "Fechar mesmo assim" }).click();
    await expect.poll(() => commandCounts.get("app_close_confirm") ?? 0, { timeout: 30_000 }).toBe(1);
  });
});
