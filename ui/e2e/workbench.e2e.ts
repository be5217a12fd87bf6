// The workbench in a real browser against the real backend: opening a project from the welcome
// screen, the stored layout, focus mode, the command palette and the mode shortcuts.
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it, type TestContext } from "vitest";
import type { Page } from "playwright-core";
import { passTime } from "./support/browser";
import { e2eSession } from "./support/session";

const session = e2eSession();

function projectFolder(): string {
  const folder = session.projectFolder();
  mkdirSync(join(folder, "src"));
  return folder;
}

/** Starts the host with a stored profile (no onboarding) and, when given, a folder opened in `main`. */
async function start(context: TestContext, folder?: string, probes: Record<string, Record<string, unknown>> = {}) {
  const { host, browser } = await session.start(folder);
  await session.needBackend(context, { prefs_get: { key: "layout" }, projects_recent: {}, project_current: {}, ...probes });
  expect((await host.call("prefs_set", { key: "ui.profile", value: "desenvolvedor" })).status).toBe(200);
  expect((await host.call("prefs_set", { key: "ui.startMode", value: "codigo" })).status).toBe(200);
  return { host, browser };
}

/** Every `layout` value the page writes, in order. */
function layoutWrites(page: Page): unknown[] {
  const writes: unknown[] = [];
  page.on("request", (request) => {
    if (!/\/ipc\/prefs_set/.test(request.url())) return;
    const body = JSON.parse(request.postData() ?? "{}") as { key?: string; value?: unknown };
    if (body.key === "layout") writes.push(body.value);
  });
  return writes;
}

async function panelWidth(page: Page, panel: string): Promise<number> {
  return page.locator(`[data-panel][data-layout-panel="${panel}"]`).evaluate((element) => element.getBoundingClientRect().width);
}

/** Which panels show on the page: they take room and their contents are not hidden. */
function shownPanels(page: Page): Promise<string[]> {
  return page.evaluate(() =>
    ["sidebar", "center", "planejamento", "terminal"].filter((panel) => {
      const element = document.querySelector(`[data-layout-panel="${panel}"] h2, [data-layout-panel="${panel}"] h1`);
      const box = element?.getBoundingClientRect();
      return !!element && !!box && box.width > 0 && box.height > 0 && element.checkVisibility({ visibilityProperty: true });
    }),
  );
}

/** Código's side panels stored wider than a 960-pixel window leaves them beside the center's minimum. */
const WIDE_SIDES = { version: 2, panels: { sidebar: "open", planejamento: "open" }, modes: { codigo: { sidebar: { size: 420 }, planejamento: { size: 520 } } } };

/** The widths of the horizontal panels, rounded. */
function shownWidths(page: Page): Promise<Record<string, number>> {
  return page.evaluate(() =>
    Object.fromEntries(
      ["sidebar", "center", "planejamento"].map((panel) => [panel, Math.round(document.querySelector(`[data-layout-panel="${panel}"]`)!.getBoundingClientRect().width)]),
    ),
  );
}

describe("the welcome screen", () => {
  it("opens a folder chosen in the dialog; the window is titled with its path", async (context) => {
    const folder = projectFolder();
    // A folder that does not exist tells whether the command is served without opening anything.
    const { host, browser } = await start(context, undefined, { project_open_window: { path: `${folder}/nao-existe` } });
    await host.call("prefs_set", { key: "ui.profile", value: "guiado" });
    const { page, errors } = await browser.open(host.pageUrl());
    const welcome = page.getByTestId("welcome-screen");
    await welcome.waitFor();
    await page.screenshot({ path: session.screenshot("welcome.png") });

    await host.control("dialog", "POST", folder);
    await page.getByTestId("welcome-open").getByRole("button", { name: "Abrir uma pasta" }).click();
    await page.waitForFunction((path) => document.title === `${path} — Korvane`, folder, { timeout: 30_000 });
    await welcome.waitFor({ state: "detached" });
    await expect(page.getByTestId("nav-project").getAttribute("title")).resolves.toBe(folder);
    expect(errors).toEqual([]);
  });
});

describe("the workbench", () => {
  it("a separator drag writes one layout 300 ms later, kept after a reload", async (context) => {
    const folder = projectFolder();
    const { host, browser } = await start(context, folder);
    const { page } = await browser.open(host.pageUrl(), { clock: true });
    const writes = layoutWrites(page);
    await page.locator('[data-panel][data-layout-panel="sidebar"]').waitFor();
    await page.screenshot({ path: session.screenshot("workbench.png") });
    const before = await panelWidth(page, "sidebar");

    const separator = page.locator("#workbench > [data-separator]").first();
    const box = (await separator.boundingBox())!;
    // The page's time stands still during the drag, however slowly a busy machine moves the
    // pointer, so the whole drag falls within one save delay.
    await page.clock.pauseAt(await page.evaluate(() => Date.now() + 500));
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    await page.mouse.move(box.x + 60, box.y + box.height / 2, { steps: 6 });
    await page.mouse.up();
    expect(writes).toEqual([]);
    await passTime(page, 1000);
    expect(writes).toHaveLength(1);
    await page.clock.resume();
    const stored = (await host.call("prefs_get", { key: "layout" })).body as { version: number; modes: Record<string, Record<string, { size: number }>> };
    expect(stored.version).toBe(2);
    const size = stored.modes.codigo.sidebar.size;
    expect(size).toBeGreaterThan(before + 40);

    await page.reload();
    await page.locator('[data-panel][data-layout-panel="sidebar"]').waitFor();
    await expect.poll(() => panelWidth(page, "sidebar")).toBeCloseTo(size, -1);
  });

  it("in Conversar without documents Planejamento takes the free width; nothing of it is stored but a drag, and the center brings the sizes back", async (context) => {
    const folder = projectFolder();
    const { host, browser } = await start(context, folder);
    const { page } = await browser.open(host.pageUrl(), { clock: true });
    const writes = layoutWrites(page);
    await expect.poll(async () => Math.round(await panelWidth(page, "sidebar"))).toBe(240);
    // The group's width without its two 4-pixel separators.
    const shared = await page.locator("#workbench").evaluate((element) => element.getBoundingClientRect().width - 8);

    await page.getByTestId("mode-switch").getByRole("button", { name: "Conversar" }).click();
    await expect.poll(() => shownPanels(page)).toEqual(["sidebar", "planejamento"]);
    await expect.poll(async () => Math.round(await panelWidth(page, "planejamento"))).toBe(Math.round(shared - 240));
    expect(Math.round(await panelWidth(page, "sidebar"))).toBe(240);
    await page.screenshot({ path: session.screenshot("conversar-without-documents.png") });
    await passTime(page, 1000);
    expect(writes).toEqual([]);

    // The hidden center lies between the two separators: a drag there widens the sidebar at
    // Planejamento's expense, and only the sidebar's new size is the user's.
    const separator = page.locator("#workbench > [data-separator]").nth(1);
    const box = (await separator.boundingBox())!;
    await page.clock.pauseAt(await page.evaluate(() => Date.now() + 500));
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width / 2 + 60, box.y + box.height / 2, { steps: 6 });
    await page.mouse.up();
    await passTime(page, 1000);
    await page.clock.resume();
    await expect.poll(async () => [Math.round(await panelWidth(page, "sidebar")), Math.round(await panelWidth(page, "planejamento"))]).toEqual([300, Math.round(shared - 300)]);
    expect(writes).toHaveLength(1);
    expect(writes[0]).toMatchObject({ modes: { conversar: { sidebar: { size: 300 }, planejamento: { size: 480 } } } });

    await page.keyboard.press("Control+k");
    await page.keyboard.type("mostrar área central");
    await page.keyboard.press("Enter");
    await page.getByTestId("command-palette").waitFor({ state: "detached" });
    await expect.poll(() => shownPanels(page)).toEqual(["sidebar", "center", "planejamento"]);
    await expect.poll(async () => [Math.round(await panelWidth(page, "sidebar")), Math.round(await panelWidth(page, "planejamento"))]).toEqual([300, 480]);
    await expect
      .poll(async () => ((await host.call("prefs_get", { key: "layout" })).body as { modes?: Record<string, unknown> } | null)?.modes?.conversar)
      .toMatchObject({ sidebar: { size: 300 }, planejamento: { size: 480 } });
  });

  it("a window narrowed below the stored side panels keeps the center at its minimum; the side panels give way, their stored widths stay", async (context) => {
    const folder = projectFolder();
    const { host, browser } = await start(context, folder);
    await host.call("prefs_set", { key: "layout", value: WIDE_SIDES });
    const { page, errors } = await browser.open(host.pageUrl(), { clock: true });
    const writes = layoutWrites(page);
    await expect.poll(() => shownWidths(page)).toEqual({ sidebar: 420, center: 280, planejamento: 520 });

    await page.setViewportSize({ width: 960, height: 600 });
    await passTime(page, 1000);
    await expect.poll(() => shownWidths(page)).toEqual({ sidebar: 420, center: 200, planejamento: 280 });
    await page.screenshot({ path: session.screenshot("narrowed-window.png") });
    expect(writes).toEqual([]);
    expect(errors).toEqual([]);
  });

  it("focus mode shows one panel, restores the sizes and writes nothing", async (context) => {
    const folder = projectFolder();
    const { host, browser } = await start(context, folder);
    const { page } = await browser.open(host.pageUrl(), { clock: true });
    const writes = layoutWrites(page);
    // The first draw is fitted to the window: the default widths once it has settled.
    await expect
      .poll(async () => [Math.round(await panelWidth(page, "sidebar")), Math.round(await panelWidth(page, "planejamento"))])
      .toEqual([240, 380]);
    const sidebar = await panelWidth(page, "sidebar");
    const planejamento = await panelWidth(page, "planejamento");

    await page.getByTestId("panel-focus-terminal").click();
    await page.getByTestId("focus-breadcrumb").waitFor();
    await expect(page.getByTestId("focus-pill-text").textContent()).resolves.toBe("Modo foco");
    await expect.poll(() => panelWidth(page, "sidebar")).toBe(0);
    await page.getByTestId("focus-exit").click();
    await page.getByTestId("focus-breadcrumb").waitFor({ state: "detached" });
    await expect.poll(() => panelWidth(page, "sidebar")).toBeCloseTo(sidebar, 0);
    await expect.poll(() => panelWidth(page, "planejamento")).toBeCloseTo(planejamento, 0);
    await passTime(page, 1000);
    expect(writes).toEqual([]);
  });

  it("in Código with Planejamento hidden, the center and the sidebar hide and leave the terminal alone, focusable", async (context) => {
    const folder = projectFolder();
    const { host, browser } = await start(context, folder);
    const { page, errors } = await browser.open(host.pageUrl());
    await expect.poll(() => shownPanels(page)).toEqual(["sidebar", "center", "planejamento", "terminal"]);

    await page.getByTestId("panel-hide-planejamento").click();
    await page.getByTestId("planejamento-rail").waitFor();
    await page.getByTestId("panel-hide-center").click();
    await expect.poll(() => shownPanels(page)).toEqual(["sidebar", "terminal"]);
    // A hidden panel's buttons are out of sight and out of the keyboard's reach.
    await expect(page.getByTestId("panel-hide-center").isVisible()).resolves.toBe(false);
    await page.getByTestId("panel-hide-sidebar").click();
    await expect.poll(() => shownPanels(page)).toEqual(["terminal"]);

    const reason = "Pelo menos um painel precisa ficar visível";
    for (const button of [page.getByTestId("panel-hide-terminal"), page.getByTestId("topbar-terminal")]) {
      await expect(button.getAttribute("aria-disabled")).resolves.toBe("true");
      await expect(button.getAttribute("title")).resolves.toBe(reason);
    }
    await page.getByTestId("panel-hide-terminal").click({ force: true });
    await page.screenshot({ path: session.screenshot("terminal-alone.png") });

    await page.getByTestId("panel-focus-terminal").click();
    const trail = page.getByTestId("focus-breadcrumb").getByRole("listitem");
    await expect.poll(() => trail.allTextContents()).toEqual([folder.split("/").at(-1), "Projeto", "Terminal"]);
    await page.screenshot({ path: session.screenshot("terminal-focus.png") });
    await page.getByTestId("focus-exit").click();
    await page.getByTestId("focus-breadcrumb").waitFor({ state: "detached" });
    await expect.poll(() => shownPanels(page)).toEqual(["terminal"]);
    expect(errors).toEqual([]);
  });

  it("a start in Início opens no terminal; the first switch to Código opens one", async (context) => {
    const folder = projectFolder();
    const { host, browser } = await start(context, folder);
    await host.call("prefs_set", { key: "ui.startMode", value: "inicio" });
    const { page, commandCounts } = await browser.open(host.pageUrl());
    const title = page.getByTestId("mode-screen-title");
    await expect.poll(() => title.textContent()).toBe("Início");
    // The files of the project are listed by then: the page has settled in its start mode.
    await expect.poll(() => commandCounts.get("project_current") ?? 0).toBeGreaterThan(0);
    await page.keyboard.press("Control+1");
    await expect(title.textContent()).resolves.toBe("Início");
    expect(commandCounts.get("pty_open") ?? 0).toBe(0);
    await expect(page.getByTestId("terminal-tabs").count()).resolves.toBe(0);

    await page.keyboard.press("Control+5");
    await page.getByTestId("terminal-tabs").waitFor();
    await expect.poll(() => commandCounts.get("pty_open") ?? 0).toBe(1);
  });

  it("Ctrl+K finds and runs a command; Ctrl+1 to Ctrl+5 switch modes", async (context) => {
    const folder = projectFolder();
    const { host, browser } = await start(context, folder);
    const { page } = await browser.open(host.pageUrl());
    const title = page.getByTestId("mode-screen-title");
    await page.locator('[data-panel][data-layout-panel="sidebar"]').waitFor();
    await expect(title.textContent()).resolves.toBe("Código");

    await page.keyboard.press("Control+k");
    const palette = page.getByTestId("command-palette");
    await palette.waitFor();
    await page.keyboard.type("modo revisar");
    await expect(palette.getByRole("option").count()).resolves.toBe(1);
    await page.screenshot({ path: session.screenshot("palette.png") });
    await page.keyboard.press("Enter");
    await palette.waitFor({ state: "detached" });
    await expect.poll(() => title.textContent()).toBe("Revisar");

    const expected = ["Início", "Conversar", "Construir", "Revisar", "Código"];
    for (const [index, name] of expected.entries()) {
      await page.keyboard.press(`Control+${index + 1}`);
      await expect.poll(() => title.textContent()).toBe(name);
    }
  });
});
