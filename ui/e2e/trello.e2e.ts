// The Trello interface in a real browser against the real backend, korvane-fake-trello, a
// private keyring and the stand-in core: connecting, the board view, the card sheet, creating and
// moving cards, the active card and its automation, and a new card prepared with the assistant.
import { realpathSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { afterEach, describe, expect, it } from "vitest";
import { FAKE_TRELLO_KEY, FAKE_TRELLO_TOKEN, startFakeTrello, type FakeTrello, type FakeTrelloRequest } from "./support/fake_trello";
import { privateKeyring, type PrivateKeyring } from "./support/keyring";
import { writeFiles } from "./support/git_repo";
import { e2eSession } from "./support/session";
import { until } from "./support/wait";

const session = e2eSession();
let trello: FakeTrello | null = null;
let keyring: PrivateKeyring | null = null;

afterEach(async () => {
  await trello?.stop();
  keyring?.stop();
  trello = null;
  keyring = null;
});

/** Starts the fake Trello, a keyring, the host with a project open, and the main page. */
async function start(env: Record<string, string> = {}) {
  trello = await startFakeTrello();
  keyring = await privateKeyring();
  const folder = realpathSync(session.projectFolder());
  const { host, browser } = await session.start(folder, { env: { ...trello.env, ...keyring.env, ...env } });
  expect((await host.call("prefs_set", { key: "ui.profile", value: "desenvolvedor" })).status).toBe(200);
  const opened = await browser.open(host.pageUrl());
  await opened.page.getByTestId("main-app").waitFor();
  return { folder, host, ...opened };
}

/** Stores the key and token through the backend, as a user who connected before. */
async function connectThroughBackend(host: { call(command: string, args?: Record<string, unknown>): Promise<{ status: number }> }) {
  expect((await host.call("trello_set_api_key", { apiKey: FAKE_TRELLO_KEY })).status).toBe(200);
  expect((await host.call("trello_connect", { token: FAKE_TRELLO_TOKEN })).status).toBe(200);
}

async function openBoard(page: Page, board = "Produto") {
  await page.getByRole("button", { name: "Início" }).first().click();
  await page.getByTestId("home-view-switch").getByRole("radio", { name: "Quadro" }).click();
  const picker = page.getByTestId("trello-board-picker");
  await picker.waitFor();
  if (!((await picker.textContent()) ?? "").includes(board)) {
    await picker.click();
    await page.getByRole("menuitemcheckbox", { name: board }).click();
  }
  await page.getByTestId("trello-columns").waitFor();
}

const card = (page: Page, name: string) => page.getByTestId("trello-card").filter({ hasText: name });
const requestsOf = (requests: FakeTrelloRequest[], method: string, path: RegExp) => requests.filter((r) => r.method === method && path.test(r.path));

describe("Trello", () => {
  it("connects in the settings, shows a board, opens, creates, moves and plans cards, and keeps the board after a reload", async () => {
    const { host, page, errors } = await start();
    const fake = trello!;
    await page.getByRole("button", { name: "Configurações" }).click();
    await page.getByTestId("settings-screen").getByRole("button", { name: "Integrações", exact: true }).click();
    await page.getByLabel("API key do Trello").fill(FAKE_TRELLO_KEY);
    await page.getByRole("button", { name: "Salvar", exact: true }).click();
    await page.getByText("API key salva. Conecte sua conta do Trello de novo.").waitFor();
    await page.getByRole("button", { name: "Conectar Trello" }).click();
    const opened = await until("a página de autorização aberta", async () => {
      const urls = (await host.control("opened", "GET")) as string[];
      return urls.find((url) => url.includes("/authorize?")) ?? undefined;
    });
    expect(opened).toContain(`key=${FAKE_TRELLO_KEY}`);
    const tokenField = page.getByLabel("Token do Trello");
    await tokenField.fill(` ${FAKE_TRELLO_TOKEN} `);
    await page.getByRole("button", { name: "Salvar token" }).click();
    // Connected, the form goes and the token with it. The field also empties on submit, but a quick
    // connection removes it before its value could be read here.
    await page.getByText("Conectado ao Trello.").waitFor();
    await tokenField.waitFor({ state: "detached" });
    await page.screenshot({ path: session.screenshot("trello-settings.png"), fullPage: true });

    await page.getByTestId("settings-screen").getByRole("button", { name: "Fechar" }).first().click().catch(() => page.keyboard.press("Escape"));
    await openBoard(page);
    await expect.poll(() => page.getByTestId("trello-column").count()).toBe(4);
    // The search leaves only the matching cards on screen; emptying it brings every card back.
    const search = page.getByPlaceholder("Buscar cards…");
    const shownNames = () => page.locator('[data-testid="trello-card"]:visible .trello-card-name').allTextContents();
    await search.fill("SENHA");
    await expect.poll(shownNames).toEqual(["Login com e-mail e senha", "Recuperar senha"]);
    await page.locator('[data-testid="trello-column"][aria-label="Fazendo"]').getByText("Nenhum card corresponde à busca ou aos filtros").waitFor();
    await search.fill("");
    await expect.poll(shownNames).toEqual(["Login com e-mail e senha", "Recuperar senha", "Erro ao salvar perfil"]);
    await card(page, "Login com e-mail e senha").click();
    const sheet = page.getByTestId("trello-card-sheet");
    await sheet.getByText("Permitir entrar com e-mail e senha.").waitFor();
    await sheet.getByText("wireframe.txt").waitFor();
    await sheet.getByRole("tab", { name: "Atividade (1)" }).click();
    await sheet.getByText("Vamos começar por aqui.").waitFor();
    await sheet.getByRole("button", { name: "Fechar detalhe do card" }).click();

    // A card made by hand, then dragged to the second list.
    await page.getByTestId("trello-new-card-more").click();
    await page.getByRole("menuitem", { name: "Criar manualmente" }).click();
    const form = page.getByTestId("trello-new-card-sheet");
    await form.getByLabel("Título").fill("Tela de boas-vindas");
    await form.getByRole("button", { name: "Criar card" }).click();
    await page.getByTestId("trello-card-sheet").getByRole("heading", { name: "Tela de boas-vindas" }).waitFor();
    await page.getByTestId("trello-card-sheet").getByRole("button", { name: "Fechar detalhe do card" }).click();
    const created = (await fake.model()).cards.find((item) => item.name === "Tela de boas-vindas")!;
    expect(created).toBeTruthy();

    const target = page.locator('[data-testid="trello-column"][aria-label="Fazendo"]');
    const from = await card(page, "Tela de boas-vindas").boundingBox();
    const to = await target.locator(".trello-column-cards").boundingBox();
    await page.mouse.move(from!.x + 20, from!.y + 10);
    await page.mouse.down();
    await page.mouse.move(from!.x + 30, from!.y + 20, { steps: 3 });
    await page.mouse.move(to!.x + 40, to!.y + to!.height - 4, { steps: 8 });
    await page.getByTestId("trello-drop-indicator").waitFor();
    await page.mouse.up();
    const moved = await until("o card movido no Trello", async () => {
      const puts = requestsOf(await fake.requests(), "PUT", new RegExp(`/1/cards/${created.id}$`));
      const put = puts.find((item) => new URLSearchParams(item.query).has("idList"));
      return put ? new URLSearchParams(put.query) : undefined;
    });
    const doing = (await fake.model()).lists.find((list) => list.name === "Fazendo")!;
    expect(moved.get("idList")).toBe(doing.id);
    expect(Number(moved.get("pos"))).toBeGreaterThan(0);
    await expect.poll(() => target.getByTestId("trello-card").filter({ hasText: "Tela de boas-vindas" }).count()).toBe(1);

    // The move's answer has arrived once the tile stops pulsing; a card under way takes no new move.
    await expect.poll(() => card(page, "Tela de boas-vindas").getAttribute("class")).not.toContain("animate-pulse");
    // A refused move is put back, with its text.
    await fake.next({ method: "PUT", path: `/1/cards/${created.id}`, status: 500, body: "erro" });
    await card(page, "Tela de boas-vindas").focus();
    await page.keyboard.press("Alt+ArrowRight");
    await page.getByTestId("trello-move-error").getByText("Não foi possível mover o card no Trello: ele voltou ao lugar.").waitFor();
    await expect.poll(() => target.getByTestId("trello-card").filter({ hasText: "Tela de boas-vindas" }).count()).toBe(1);
    await page.screenshot({ path: session.screenshot("trello-board.png") });

    // Planning a card fills the planning composer with its description and attachment.
    await card(page, "Login com e-mail e senha").click();
    await page.getByTestId("trello-card-sheet").getByRole("button", { name: "Planejar" }).click();
    await expect.poll(async () => (await Promise.all((await page.locator("textarea").all()).map((box) => box.inputValue()))).join("\n")).toContain("wireframe.txt");
    await expect.poll(async () => (await Promise.all((await page.locator("textarea").all()).map((box) => box.inputValue()))).join("\n")).toContain("Permitir entrar com e-mail e senha.");

    await page.reload();
    await page.getByTestId("main-app").waitFor();
    await openBoard(page);
    await expect(page.getByTestId("trello-board-picker").textContent()).resolves.toContain("Produto");
    expect(errors).toEqual([]);
  });

  it("works on a card: the chip, a rule, the automation's move and its notice, a refused move and Mover agora", async () => {
    const { host, page, folder, errors } = await start();
    const fake = trello!;
    await connectThroughBackend(host);
    await openBoard(page);
    const login = card(page, "Login com e-mail e senha");
    await login.click();
    await page.getByTestId("trello-card-sheet").getByRole("button", { name: "Trabalhar neste card" }).click();
    await page.getByTestId("status-trello").getByText("Trello: Login com e-mail e senha").waitFor();
    await page.keyboard.press("Escape");

    await page.getByTestId("trello-flow-toggle").click();
    const editor = page.getByTestId("trello-flow-editor");
    await editor.getByRole("button", { name: "Adicionar regra" }).click();
    await editor.getByLabel("Comando").selectOption({ label: "Executar fases" });
    await editor.getByLabel("Momento").selectOption({ label: "iniciou" });
    await editor.getByLabel("Lista de destino").selectOption({ label: "Revisão" });
    await editor.getByRole("button", { name: "Salvar regra" }).click();
    await editor.getByText("Quando Executar fases iniciou → mover o card ativo para Revisão").waitFor();
    await page.screenshot({ path: session.screenshot("trello-automation.png") });

    const model = await fake.model();
    const loginId = model.cards.find((item) => item.name === "Login com e-mail e senha")!.id;
    const review = model.lists.find((list) => list.name === "Revisão")!;
    const todo = model.lists.find((list) => list.name === "A fazer")!;
    writeFiles(folder, { ".spec/init/project-phases.md": "# Loja\n\n## Phase 1: Base\n- [ ] modelo\n" });
    expect((await host.call("core_request", { payload: { type: "run.start", project: folder, options: {} } })).status).toBe(200);
    await until("o card ativo movido para Revisão", async () =>
      (await fake.model()).cards.find((item) => item.id === loginId)?.idList === review.id ? true : undefined,
    );
    await page.getByTestId("notification-bell").click();
    await page.getByTestId("notification-panel").getByText('Card ativo movido para "Revisão".').waitFor();
    await page.keyboard.press("Escape");

    // Back to the first list, then another start meets a refused move.
    expect((await host.call("trello_move_card", { cardId: loginId, listId: todo.id, pos: 1 })).status).toBe(200);
    await fake.next({ method: "PUT", path: `/1/cards/${loginId}`, status: 500, body: "erro" });
    const line = { type: "run.started", project: folder, run: "run-2", startedAt: new Date().toISOString(), options: {} };
    expect((await host.call("core_request", { payload: { type: "sim.emit", line } })).status).toBe(200);
    const warning = page.getByTestId("trello-automation-warning");
    await warning.getByText('Não foi possível mover o card ativo para "Revisão".').waitFor();
    await warning.getByText("Outro erro: o Trello respondeu 500.").waitFor();
    await warning.getByRole("button", { name: "Mover agora" }).click();
    await warning.waitFor({ state: "detached" });
    await until("o card ativo de novo em Revisão", async () =>
      (await fake.model()).cards.find((item) => item.id === loginId)?.idList === review.id ? true : undefined,
    );
    expect(errors).toEqual([]);
  });

  it("prepares a new card with the assistant and creates it with its checklist", async () => {
    const proposal = {
      name: "Exportar relatório em CSV",
      desc: "Gerar o CSV do relatório mensal.",
      checklist: ["Botão Exportar", "  ", "Teste do arquivo"],
      labels: ["Feature", "Infra"],
    };
    const scenarioFile = join(session.projectFolder(), "scenario.json");
    const common = { sessionId: "${sessionId}", project: "${project}", session_id: "sim-nc-1" };
    writeFileSync(
      scenarioFile,
      JSON.stringify({
        replies: {
          "session.start": [
            { emit: { type: "session.started", ...common, command: "${command}", engine: "${engine}", model: null, permissionMode: "default" } },
            { delayMs: 50, emit: { type: "message.text", ...common, text: `Proposta:\n\`\`\`trello-card\n${JSON.stringify(proposal)}\n\`\`\`` } },
          ],
        },
      }),
    );
    const engines = session.fakeEngines(["claude"]);
    const { host, page, errors } = await start({ KORVANE_CORE_SCENARIO: scenarioFile, PATH: `${engines}:/usr/bin:/bin` });
    const fake = trello!;
    await connectThroughBackend(host);
    await openBoard(page);
    await page.getByTestId("trello-new-card").click();
    await page.getByTestId("trello-new-card-mode").getByText("Quadro: Produto").waitFor();
    const composer = page.getByTestId("planejamento-panel").locator("textarea").first();
    await composer.fill("Quero exportar o relatório mensal em CSV.");
    await composer.press("Enter");
    const preview = page.getByTestId("trello-new-card-preview");
    await expect.poll(() => preview.getByLabel("Título").inputValue()).toBe("Exportar relatório em CSV");
    await expect.poll(() => preview.getByRole("checkbox", { name: "feature" }).isChecked()).toBe(true);
    await preview.getByText("Infra — sugerida pela LLM, não existe no quadro").waitFor();
    await page.screenshot({ path: session.screenshot("trello-new-card.png") });
    await preview.getByRole("button", { name: "Criar no Trello" }).click();
    await preview.getByText("Card criado: Exportar relatório em CSV").waitFor();
    const model = await fake.model();
    const made = model.cards.find((item) => item.name === "Exportar relatório em CSV")!;
    expect(made.desc).toBe("Gerar o CSV do relatório mensal.");
    expect(made.idList).toBe(model.lists.find((list) => list.name === "A fazer")!.id);
    expect(made.idLabels).toEqual([model.labels.find((label) => label.name === "feature")!.id]);
    expect(model.checklists.find((list) => list.idCard === made.id)?.checkItems.map((item) => item.name)).toEqual(["Botão Exportar", "Teste do arquivo"]);
    expect(errors).toEqual([]);
  });
});
