// Conversations through the real backend and the stand-in core: a planning that asks, writes its
// documents and offers to build them; the start composer's text box, which keeps what is typed
// while the intent changes; a chat that asks for a permission and shows outside text as text; a
// codex start blocked on its plugin; attachments pasted and dropped.
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { coreRequests } from "./support/core_log";
import { gitRepo } from "./support/git_repo";
import { answerYes, beginPlanning, clickWhenUsable } from "./support/planning";
import { e2eSession } from "./support/session";
import { until, WAIT_MS } from "./support/wait";

const session = e2eSession();

async function start() {
  const folder = gitRepo(session.projectFolder());
  const coreLog = join(session.projectFolder(), "core.log");
  const { host, browser } = await session.start(folder, {
    env: { PATH: `${session.fakeEngines()}:${process.env.PATH ?? ""}`, KORVANE_CORE_LOG: coreLog },
  });
  for (const [key, value] of [["ui.profile", "guiado"], ["ui.startMode", "inicio"]]) {
    expect((await host.call("prefs_set", { key, value })).status).toBe(200);
  }
  const { page, errors } = await browser.open(host.pageUrl());
  await page.getByTestId("mode-switch").getByRole("button", { name: "Conversar" }).click();
  await page.getByTestId("planejamento-panel").waitFor({ timeout: WAIT_MS });
  return { host, page, errors, coreLog, folder };
}

async function startChat(page: Page, text: string): Promise<void> {
  await page.getByTestId("planejamento-start-text").fill(text);
  await clickWhenUsable(page, "planejamento-start");
}

describe("a planning conversation", () => {
  it("asks, writes its documents, shows them in Conversar and offers to build its three phases", async () => {
    const { page, errors } = await start();
    await beginPlanning(page);
    await answerYes(page);

    const documents = page.getByTestId("documents-panel");
    const tabs = documents.getByRole("tablist", { name: "Documentos da conversa" });
    for (const name of ["Especificação", "Plano", "Fases"]) await tabs.getByRole("tab", { name }).waitFor({ timeout: WAIT_MS });
    await documents.getByText("login com e-mail e senha").waitFor({ timeout: WAIT_MS });
    await page.locator('[aria-label="Progresso do planejamento"] li[data-step="phases"][data-state="done"]').waitFor({ timeout: WAIT_MS });
    await expect(page.locator('[aria-label="Progresso do planejamento"] li').allTextContents()).resolves.toEqual([
      "Entender concluído",
      "Perguntas concluído",
      "Especificação concluído",
      "Plano concluído",
      "Fases concluído",
    ]);

    const card = page.getByTestId("plan-ready-card");
    await card.getByRole("list", { name: "Fases do plano" }).waitFor({ timeout: WAIT_MS });
    await expect(card.getByRole("listitem").allTextContents()).resolves.toEqual([
      "Fase 1: Preparar1 tarefa",
      "Fase 2: Construir2 tarefas",
      "Fase 3: Verificar1 tarefa",
    ]);
    await page.screenshot({ path: session.screenshot("conversation-planning.png") });

    await page.getByTestId("plan-ready-build").click();
    await expect.poll(() => page.getByTestId("mode-screen-title").textContent(), { timeout: WAIT_MS }).toBe("Construir");
    expect(errors).toEqual([]);
  });
});

describe("the start composer's text box", () => {
  it("keeps the keyboard when the intent changes under it: nothing typed on is lost", async () => {
    const { page, errors } = await start();
    const chat = page.getByTestId("planejamento-start-text");
    await chat.click();
    await page.keyboard.type("logi");
    // The intent changes while the text box the pointer was in is still the chat's, as when a busy
    // window draws the new intent only after the user went on typing.
    await page.evaluate(() => {
      const box = document.activeElement as HTMLElement;
      Array.from(document.querySelectorAll<HTMLElement>('[data-testid="intent-cards"] .intent-card'))[0].click();
      box.focus();
    });
    await page.keyboard.type("n com senha");
    await expect(page.getByTestId("planning-description").inputValue()).resolves.toBe("login com senha");
    expect(errors).toEqual([]);
  });
});

describe("a chat", () => {
  it("asks a read-only permission, shows outside text as text, resumes from Recentes with its messages and keeps a row's × beside it there", async () => {
    const { host, page, coreLog } = await start();
    await startChat(page, "/perm olá");
    const card = page.getByRole("region", { name: "Permissão para Bash" });
    await expect(card.getByTestId("planejamento-permission-risk").textContent({ timeout: WAIT_MS })).resolves.toBe("Risco: Só leitura");
    await card.getByRole("button", { name: "Permitir", exact: true }).click();
    await card.getByText("respondido").waitFor({ timeout: WAIT_MS });

    const started = coreRequests(coreLog, "session.start")[0];
    const line = {
      type: "message.text",
      sessionId: started.sessionId,
      project: started.project,
      text: 'perigo <img src=x onerror="window.__hit=1"> [clique](javascript:window.__hit=2) ![foto](https://example.com/p.png)',
    };
    expect((await host.call("core_request", { payload: { type: "sim.emit", line } })).status).toBe(200);
    const log = page.getByRole("log", { name: "Mensagens da sessão" });
    await log.getByText("https://example.com/p.png", { exact: false }).waitFor({ timeout: WAIT_MS });
    await expect(log.locator("img, script, a[href^='javascript']").count()).resolves.toBe(0);
    await expect(page.evaluate(() => (window as { __hit?: unknown }).__hit ?? null)).resolves.toBeNull();
    await log.getByText('<img src=x onerror="window.__hit=1">', { exact: false }).waitFor();
    // A mermaid block is drawn as a diagram image: nothing of it enters the page, no script runs.
    const diagram = { ...line, text: "```mermaid\ngraph TD\n  A[Início] --> B[<b>Fim</b>]\n  click A call alert(1)\n```" };
    expect((await host.call("core_request", { payload: { type: "sim.emit", line: diagram } })).status).toBe(200);
    const drawn = log.locator(".md-mermaid-svg img");
    await drawn.waitFor({ timeout: WAIT_MS });
    await expect.poll(() => drawn.evaluate((image: HTMLImageElement) => image.complete && image.naturalWidth > 0), { timeout: WAIT_MS }).toBe(true);
    await expect(log.locator(".md-mermaid-svg svg, .md-mermaid-svg script, .md-mermaid-svg [onclick]").count()).resolves.toBe(0);
    await page.screenshot({ path: session.screenshot("conversation-chat-permission.png") });

    await page.getByTestId("planejamento-stop").click();
    await page.getByTestId("planejamento-session-status").filter({ hasText: "Concluída" }).waitFor({ timeout: WAIT_MS });
    // The header and the end line write the cost in the window's one money format.
    await log.getByText(/^Sessão encerrada — \d+ tokens, US\$ \d+,\d\d$/).waitFor({ timeout: WAIT_MS });
    await expect(page.getByTestId("conversation-header").locator("dd").last().textContent()).resolves.toMatch(/^US\$ \d+,\d\d$/);
    await page.getByRole("button", { name: /^Fechar a conversa/ }).click();
    const recent = page.getByTestId("conversation-list").getByRole("button", { name: /olá/ }).first();
    await recent.click({ timeout: WAIT_MS });
    const resumed = await until("o session.start da retomada", () =>
      coreRequests(coreLog, "session.start").find((request) => typeof request.resumeSessionId === "string"),
    );
    expect(resumed.resumeSessionId).toMatch(/^sim-session-/);
    await log.getByText("/perm olá").first().waitFor({ timeout: WAIT_MS });

    // In a narrow Planejamento the conversation's details wrap under its name, and its × stays on
    // its first line, beside it.
    await host.call("prefs_set", { key: "layout", value: { version: 2, panels: {}, modes: { inicio: { planejamento: { size: 240 } } } } });
    await page.reload();
    const row = page.getByTestId("conversation-list").locator(".recent-row").first();
    await row.waitFor({ timeout: WAIT_MS });
    const beside = () =>
      row.evaluate((item) => {
        const [resume, remove] = [".recent-resume", ".recent-delete"].map((css) => item.querySelector(css)!.getBoundingClientRect());
        return { wraps: resume.height > 30, beside: remove.left >= resume.right - 1 && remove.top < resume.top + 20 };
      });
    await expect.poll(beside).toEqual({ wraps: true, beside: true });
  });

  it("attaches a pasted image and a dropped PNG, refuses a dropped folder and sends them under ## Anexos", async () => {
    const { host, page, coreLog, folder } = await start();
    mkdirSync(join(folder, "pasta"));
    const png = join(folder, "tela.png");
    writeFileSync(
      png,
      Buffer.from("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==", "base64"),
    );
    await host.control("clipboard-image", "POST", { width: 1, height: 1, rgba: Buffer.from([255, 0, 0, 255]).toString("base64") });
    const text = page.getByTestId("planejamento-start-text");
    // An empty plain-text paste: the composer reads the image through the shell.
    await text.evaluate((field) =>
      field.dispatchEvent(new ClipboardEvent("paste", { bubbles: true, cancelable: true, clipboardData: new DataTransfer() })),
    );
    const tray = page.getByTestId("attachments-tray");
    await tray.getByRole("listitem").first().waitFor({ timeout: WAIT_MS });

    const box = await page.getByTestId("composer-start").boundingBox();
    const ratio = await page.evaluate(() => window.devicePixelRatio || 1);
    const position = { x: (box!.x + box!.width / 2) * ratio, y: (box!.y + box!.height / 2) * ratio };
    await host.control("windows/main/drop", "POST", { paths: [png, join(folder, "pasta")], position });
    await expect.poll(() => tray.getByRole("listitem").count(), { timeout: WAIT_MS }).toBe(2);
    await expect(page.getByTestId("attachments-message").textContent()).resolves.toBe("pasta: é uma pasta — não anexado");
    await page.screenshot({ path: session.screenshot("conversation-attachments.png") });

    await text.fill("veja as imagens");
    await clickWhenUsable(page, "planejamento-start");
    const request = await until("o session.start do chat", () => coreRequests(coreLog, "session.start")[0]);
    const lines = String(request.args).split("\n");
    expect(lines.slice(0, 3)).toEqual(["veja as imagens", "", "## Anexos"]);
    expect(lines.slice(3)).toHaveLength(2);
    expect(lines.at(-1)).toBe(`- tela.png — ${png}`);
  });
});

describe("a codex start blocked on its plugin", () => {
  it("shows both versions and Instalar starts the same conversation again", async () => {
    const { host, page, coreLog } = await start();
    expect((await host.call("core_request", { payload: { type: "sim.mode", pluginBlock: "outdated" } })).status).toBe(200);
    await page.getByTestId("planejamento-engine-selector").selectOption("codex", { timeout: WAIT_MS });
    await startChat(page, "oi");
    const consent = page.getByTestId("planejamento-plugin-consent");
    await consent.getByText("Versão instalada: 0.1.0 → versão do app: 0.2.0").waitFor({ timeout: WAIT_MS });
    await page.screenshot({ path: session.screenshot("conversation-plugin-consent.png") });
    await consent.getByRole("button", { name: "Atualizar" }).click();
    await page.getByRole("log", { name: "Mensagens da sessão" }).getByText("Entendido: oi").waitFor({ timeout: WAIT_MS });
    const starts = coreRequests(coreLog, "session.start");
    expect(starts).toHaveLength(2);
    expect(starts[1].sessionId).toBe(starts[0].sessionId);
  });
});
