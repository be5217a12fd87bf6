// The workspace in a real browser against the real backend: a file edited from the tree and
// saved byte for byte, the tree's item actions, the project search opening its match, the find
// bar, and a terminal running a command. Also: the editor and the terminal stay out of the
// entry chunk of the build.
import { existsSync, readFileSync, writeFileSync, mkdirSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it, type TestContext } from "vitest";
import type { Page } from "playwright-core";
import { REPO_ROOT } from "./support/testhost";
import { e2eSession } from "./support/session";
import { playwrightDriver } from "./support/driver/playwright_driver";
import { openFileAtRowEnd } from "./support/steps";

const session = e2eSession();

// Plain terminal tabs run the user's shell: bash here, whatever runs the tests.
process.env.SHELL = "/bin/bash";

async function start(context: TestContext, folder: string, startMode: "codigo" | "inicio" = "codigo") {
  const { host, browser } = await session.start(folder);
  await session.needBackend(context, { fs_tree: { root: folder }, project_search: { root: folder, query: "x", caseSensitive: false }, pty_home_dir: {} });
  expect((await host.call("prefs_set", { key: "ui.profile", value: "desenvolvedor" })).status).toBe(200);
  expect((await host.call("prefs_set", { key: "ui.startMode", value: startMode })).status).toBe(200);
  const opened = await browser.open(host.pageUrl());
  // The window shows the start mode once its preference is read; a click before that would land
  // in the mode shown until then.
  await opened.page.locator(`[data-testid="mode-switch"] [data-mode="${startMode}"][data-active]`).waitFor();
  return { host, ...opened };
}

const treeRow = (page: Page, path: string) => page.locator(`[data-files-tab] button[data-path="${path}"]`);

describe("the files tab and the editor", () => {
  it("saves a CRLF file byte for byte, tells an outside change, and creates, renames and deletes from the tree", async (context) => {
    const folder = session.projectFolder();
    const notes = join(folder, "notes.txt");
    writeFileSync(notes, "linha um\r\nlinha dois\r\n");
    const { page, errors } = await start(context, folder);

    await treeRow(page, notes).click();
    const content = page.getByRole("textbox", { name: "Conteúdo de notes.txt" });
    await content.waitFor();
    await content.click();
    await page.keyboard.press("Control+End");
    await page.keyboard.type("!");
    const tab = page.locator(`[data-tab-id="file:${notes}"]`);
    await expect.poll(() => tab.getAttribute("data-dirty")).toBe("true");
    await page.keyboard.press("Control+s");
    await expect.poll(() => readFileSync(notes, "latin1"), { timeout: 10_000 }).toBe("linha um\r\nlinha dois!\r\n");
    await expect.poll(() => tab.getAttribute("data-dirty")).toBeNull();
    expect(await page.getByTestId("external-change").count()).toBe(0);
    await page.screenshot({ path: session.screenshot("workspace-editor.png") });

    writeFileSync(notes, "reescrito de fora\r\n");
    const banner = page.getByTestId("external-change");
    await banner.waitFor({ timeout: 15_000 });
    expect(await banner.textContent()).toContain("Este arquivo foi alterado fora do editor.");
    await page.screenshot({ path: session.screenshot("workspace-external-change.png") });
    await banner.getByRole("button", { name: "Recarregar" }).click();
    await banner.waitFor({ state: "detached" });
    await expect.poll(() => content.textContent()).toContain("reescrito de fora");

    await page.locator('[data-files-tab] [data-action="new-file"]').click();
    const name = page.getByLabel("Nome do item");
    await name.fill("novo.ts");
    await name.press("Enter");
    const created = join(folder, "novo.ts");
    await treeRow(page, created).waitFor();
    expect(existsSync(created)).toBe(true);

    await treeRow(page, created).click({ button: "right" });
    await page.getByRole("menu", { name: "Ações de novo.ts" }).waitFor();
    await page.screenshot({ path: session.screenshot("workspace-tree-menu.png") });
    await page.locator('[data-item="rename"]').click();
    await page.keyboard.type("outro");
    await page.keyboard.press("Enter");
    const renamed = join(folder, "outro.ts");
    await treeRow(page, renamed).waitFor();
    expect([existsSync(created), existsSync(renamed)]).toEqual([false, true]);

    await treeRow(page, renamed).click({ button: "right" });
    await page.locator('[data-item="delete"]').click();
    const dialog = page.locator('[data-dialog="delete-entry"]');
    await dialog.waitFor();
    await page.screenshot({ path: session.screenshot("workspace-delete-dialog.png") });
    await dialog.locator('[data-action="confirm"]').click();
    await treeRow(page, renamed).waitFor({ state: "detached" });
    expect(existsSync(renamed)).toBe(false);
    expect(errors).toEqual([]);
  });

  it("opens a file with a click at the right end of its row in a tree that scrolls", async (context) => {
    const folder = session.projectFolder();
    for (let index = 0; index < 60; index += 1) writeFileSync(join(folder, `arquivo-${String(index).padStart(2, "0")}.txt`), `${index}\n`);
    const { host, page, errors } = await start(context, folder);
    await openFileAtRowEnd(playwrightDriver(page, { host, errors }), join(folder, "arquivo-01.txt"));
    expect(errors).toEqual([]);
  });

  it("scrolls a long file inside the editor, its tab and header staying in view", async (context) => {
    const folder = session.projectFolder();
    const long = join(folder, "long.txt");
    writeFileSync(long, Array.from({ length: 400 }, (_, index) => `linha ${index + 1}`).join("\n") + "\n");
    const { page, errors } = await start(context, folder);

    await treeRow(page, long).click();
    await page.getByRole("textbox", { name: "Conteúdo de long.txt" }).waitFor();
    const scroller = page.locator(".file-view .cm-scroller");
    const box = (await scroller.boundingBox())!;
    expect(box.y + box.height).toBeLessThanOrEqual(page.viewportSize()!.height);
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.wheel(0, 2_000);
    await expect.poll(() => scroller.evaluate((element) => element.scrollTop)).toBeGreaterThan(0);
    const tab = page.locator(`[data-tab-id="file:${long}"]`);
    expect(await tab.evaluate((element) => element.getBoundingClientRect().top)).toBeGreaterThanOrEqual(0);
    expect(await page.locator(".center-body").evaluate((element) => element.scrollTop)).toBe(0);
    await page.screenshot({ path: session.screenshot("workspace-long-file.png") });
    expect(errors).toEqual([]);
  });
});

describe("the project search and the find bar", () => {
  it("opens a match with it selected, and the find bar counts it", async (context) => {
    const folder = session.projectFolder();
    mkdirSync(join(folder, "src"));
    writeFileSync(join(folder, "src/a.ts"), "const korvane = 1;\nexport function f() {\n  return korvane;\n}\n");
    writeFileSync(join(folder, "LEIAME.md"), "# korvane\n");
    const { page, errors } = await start(context, folder);
    await page.locator("[data-files-tab]").waitFor();

    await page.keyboard.press("Control+Shift+F");
    const input = page.getByLabel("Termo da pesquisa no projeto");
    await expect.poll(() => input.evaluate((element) => element === document.activeElement)).toBe(true);
    await input.fill("korvane");
    await input.press("Enter");
    await page.getByText("3 resultados em 2 arquivos").waitFor();
    const group = page.locator('[data-testid="search-group"][data-path="src/a.ts"]');
    expect(await group.getByTestId("search-result").count()).toBe(2);
    await page.screenshot({ path: session.screenshot("workspace-search.png") });

    await group.getByTestId("search-result").first().click();
    await page.getByRole("textbox", { name: "Conteúdo de a.ts" }).waitFor();
    await expect.poll(() => page.evaluate(() => window.getSelection()?.toString())).toBe("korvane");

    await page.keyboard.press("Control+f");
    const counter = page.getByTestId("find-counter");
    await expect.poll(() => counter.textContent()).toBe("1 de 2");
    await page.keyboard.press("Enter");
    await expect.poll(() => counter.textContent()).toBe("2 de 2");
    await page.screenshot({ path: session.screenshot("workspace-find-bar.png") });
    await page.keyboard.press("Escape");
    await page.getByRole("search", { name: "Localizar no arquivo" }).waitFor({ state: "detached" });
    expect(errors).toEqual([]);
  });
});

describe("the terminal panel", () => {
  it("opens from the top bar in the project folder, runs a command, and closes its tab on exit", async (context) => {
    const folder = session.projectFolder();
    const { page, errors } = await start(context, folder, "inicio");
    await page.getByTestId("topbar-terminal").click();
    const tabs = page.getByTestId("terminal-tabs");
    await tabs.waitFor();
    expect(await tabs.getAttribute("data-cwd")).toBe(folder);
    const tab = tabs.getByRole("tab", { name: "Terminal" });
    await tab.waitFor();
    const view = page.locator("[data-terminal-view][data-pty-id]");
    await view.waitFor({ timeout: 20_000 });

    await view.click();
    await page.keyboard.type("echo korvane-$((6*7))");
    await page.keyboard.press("Enter");
    await expect.poll(() => view.locator(".xterm-rows").textContent(), { timeout: 20_000 }).toContain("korvane-42");
    await page.screenshot({ path: session.screenshot("workspace-terminal.png") });

    await page.keyboard.type("exit");
    await page.keyboard.press("Enter");
    await tab.waitFor({ state: "detached", timeout: 20_000 });
    expect(errors).toEqual([]);
  });
});

describe("the build", () => {
  it("keeps the editor, its modes, the terminal, the panel library, the list virtualiser and the texts of lazily loaded modules out of the chunks loaded at start", () => {
    const dist = join(REPO_ROOT, "ui/dist");
    const manifest = JSON.parse(readFileSync(join(dist, ".vite/manifest.json"), "utf8")) as Record<
      string,
      { file: string; isEntry?: boolean; imports?: string[] }
    >;
    const loadedAtStart = new Set<string>();
    const walk = (key: string) => {
      if (loadedAtStart.has(key)) return;
      loadedAtStart.add(key);
      for (const imported of manifest[key].imports ?? []) walk(imported);
    };
    for (const key of Object.keys(manifest)) if (manifest[key].isEntry) walk(key);
    // A text each package carries: the editor view's scroller class, the terminal's input
    // field, a mode name of the language list, a resize behaviour of the panel library and a
    // scroll state of the virtualiser; then keys of texts only lazily loaded modules look up (the
    // conversation panel's, the dashboard's and a settings section's).
    const markers = [
      "cm-scroller",
      "xterm-helper-textarea",
      "MariaDB SQL",
      "preserve-relative-size",
      "smoothFinishing",
      "conv.newConversation",
      "painel.export.failed",
      "notifications.subtitle",
    ];
    const found = [...loadedAtStart].flatMap((key) => {
      const code = readFileSync(join(dist, manifest[key].file), "utf8");
      return markers.filter((marker) => code.includes(marker)).map((marker) => `${manifest[key].file}: ${marker}`);
    });
    expect(loadedAtStart.size).toBeGreaterThan(0);
    expect(found).toEqual([]);
    const everything = Object.values(manifest).map((chunk) => readFileSync(join(dist, chunk.file), "utf8")).join("\n");
    for (const marker of markers) expect(everything).toContain(marker);
  });
});
