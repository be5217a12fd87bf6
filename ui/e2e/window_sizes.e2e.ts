// The main actions at the window's default size (1280×800) and at its minimum (960×600): the
// start composer's button of every intent, the reply composer's send button, the git tab's commit,
// the review's "Salvar versão" and "Começar a construir" lie inside the window, above the status
// bar, and take a click; what gives way is the content around them.
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import type { Locator } from "playwright-core";
import { git, gitRepo, writeFiles } from "./support/git_repo";
import { e2eSession } from "./support/session";
import { until, WAIT_MS } from "./support/wait";
import { goTo } from "./support/mode_screen";

const session = e2eSession();

const PHASES = "# Login\n\n## Phase 1: Tela de entrada\n- [ ] formulário\n";

const SIZES = [
  { width: 1280, height: 800 },
  { width: 960, height: 600 },
];

async function start(size: { width: number; height: number }) {
  const folder = gitRepo(session.projectFolder(), { ".spec/features/login/PHASES.md": PHASES, "README.md": "# loja\n" });
  writeFiles(folder, { "README.md": "# loja nova\n", "novo.txt": "oi\n" });
  const bin = session.fakeEngines();
  const { host, browser } = await session.start(folder, { env: { PATH: `${bin}:${process.env.PATH ?? ""}` } });
  for (const [key, value] of [["ui.profile", "guiado"], ["ui.startMode", "inicio"]]) {
    expect((await host.call("prefs_set", { key, value })).status).toBe(200);
  }
  expect((await host.call("engines_set_manual_path", { name: "codex", path: join(bin, "codex") })).status).toBe(200);
  const { page, errors } = await browser.open(host.pageUrl());
  await page.setViewportSize(size);
  return { folder, page, errors };
}

/** Where a control lies: inside the window above the status bar, and whether its centre takes a click. */
function reach(control: Locator) {
  return control.evaluate((element) => {
    const box = element.getBoundingClientRect();
    const status = document.querySelector('[data-testid="status-bar"]')!.getBoundingClientRect();
    const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
    return {
      inside: box.width > 0 && box.left >= 0 && box.top >= 0 && box.right <= window.innerWidth && box.bottom <= status.top,
      takesClick: !!hit && element.contains(hit),
      box: [box.left, box.top, box.right, box.bottom].map(Math.round),
      statusTop: Math.round(status.top),
    };
  });
}

async function expectInReach(control: Locator, name: string): Promise<void> {
  await control.waitFor({ timeout: WAIT_MS });
  // Panels settle after a mode change; the control has to end up in reach, without any scrolling.
  await expect.poll(() => reach(control), { message: name }).toMatchObject({ inside: true, takesClick: true });
}

/** Waits until the button may be used (the engines and the state it needs are known). */
async function enabled(button: Locator): Promise<void> {
  await expect
    .poll(() => button.evaluate((element) => element.getAttribute("aria-disabled") !== "true" && !(element as HTMLButtonElement).disabled), {
      timeout: WAIT_MS,
    })
    .toBe(true);
}

const subject = (folder: string) => git(folder, "log", "-1", "--format=%s").trim();

describe("the main actions in a small window", () => {
  it.each(SIZES)("at $width×$height each is in the window, above the status bar, and takes a click", async (size) => {
    const { folder, page, errors } = await start(size);
    await goTo(page, "Conversar");
    const intent = page.getByTestId("composer-intent");
    for (const [value, button] of [["planning", "planning-run"], ["ai-context", "ai-context-run"]]) {
      await intent.selectOption(value);
      await expectInReach(page.getByTestId(button), button);
    }
    // Choosing the project description also opens Início; its button waits in Conversar.
    await intent.selectOption("init");
    await expect.poll(() => page.getByTestId("mode-screen-title").textContent()).toBe("Início");
    await goTo(page, "Conversar");
    await expectInReach(page.getByTestId("composer-init-start"), "composer-init-start");
    await intent.selectOption("chat");
    await page.getByTestId("planejamento-start-text").fill("oi");
    await expectInReach(page.getByTestId("planejamento-start"), "planejamento-start");
    await page.screenshot({ path: session.screenshot(`window-${size.width}-conversar-start.png`) });
    await enabled(page.getByTestId("planejamento-start"));
    await page.getByTestId("planejamento-start").click();

    await page.getByRole("log", { name: "Mensagens da sessão" }).getByText("Entendido: oi").waitFor({ timeout: WAIT_MS });
    await page.getByRole("textbox", { name: "Responder ao agente…" }).fill("obrigado");
    await expectInReach(page.getByTestId("planejamento-composer-send"), "planejamento-composer-send");
    await page.screenshot({ path: session.screenshot(`window-${size.width}-conversar-reply.png`) });
    await page.getByTestId("planejamento-composer-send").click();
    await page.getByRole("log", { name: "Mensagens da sessão" }).getByText("Entendido: obrigado").waitFor({ timeout: WAIT_MS });

    await goTo(page, "Código");
    await page.getByTestId("activity-bar").locator('[data-view="git"]').click();
    const card = page.getByTestId("git-commit-card");
    await card.getByRole("textbox", { name: "Mensagem do commit" }).fill("feat: leia-me");
    const commit = card.getByRole("button", { name: "Commit em main" });
    await expectInReach(commit, "Commit em main");

    writeFiles(folder, { "outro.txt": "mais\n" });
    await goTo(page, "Revisar");
    const save = page.getByTestId("save-version-box");
    await save.getByRole("textbox", { name: "Mensagem da versão" }).fill("feat: outro");
    const saveButton = save.getByRole("button", { name: "Salvar versão", exact: true });
    await expectInReach(saveButton, "Salvar versão");
    await page.screenshot({ path: session.screenshot(`window-${size.width}-revisar.png`) });
    await enabled(saveButton);
    await saveButton.click();
    await until("a versão salva", () => (subject(folder) === "feat: outro" ? true : undefined));

    await goTo(page, "Construir");
    await page.getByTestId("build-form").waitFor({ timeout: WAIT_MS });
    await page.getByLabel("Documento de fases").fill(".spec/features/login/PHASES.md");
    await expectInReach(page.getByTestId("run-submit"), "Começar a construir");
    await page.screenshot({ path: session.screenshot(`window-${size.width}-construir.png`) });
    await enabled(page.getByTestId("run-submit"));
    await page.getByTestId("run-submit").click();
    // The stand-in core plays a one-phase run in a few steps: on a busy machine the live view can
    // give way to the summary before it is ever drawn, so either one tells the run started.
    await page.locator('[data-testid="build-live"], [data-testid="build-summary-title"]').first().waitFor({ timeout: WAIT_MS });
    expect(errors).toEqual([]);
  });
});
