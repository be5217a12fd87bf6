// The work screens in a narrow centre: at 960×600 with the sidebar's git view and Planejamento
// open, and again with the centre at its minimum width, Revisar (changes with long folders, a
// planning's files, a diff open), Construir (the form, then a run's phases) and Código (a file
// open) hold together inside the centre.
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { centreLayoutProblems } from "./support/centre_layout";
import { gitRepo, writeFiles } from "./support/git_repo";
import { e2eSession } from "./support/session";
import { WAIT_MS } from "./support/wait";
import { goTo } from "./support/mode_screen";

const session = e2eSession();

const NARROW = { width: 960, height: 600 };
const SIDEBAR = 240;

const PHASES = `# Login

## Phase 1: Tela de entrada com formulário de e-mail e senha
- [ ] formulário

## Phase 2: Sessão do usuário lembrada entre aberturas do aplicativo
- [ ] token
`;

const DEEP = "src/modulos/autenticacao/componentes/formularios/entrada";
const COMPONENT = `${DEEP}/TelaDeEntradaComEmailESenha.tsx`;

/** A repository with a feature ready to build, edited files in deep folders and a planning's new files. */
function projectWithChanges(folder: string): string {
  gitRepo(folder, {
    "README.md": "# loja\n",
    ".spec/features/login/PHASES.md": PHASES,
    [COMPONENT]: "export function TelaDeEntrada() {\n  return null;\n}\n",
    "src/modulos/pagamentos/servicos/integracoes/cartao/processadorDeCobrancas.ts": "export const taxa = 1;\n",
  });
  writeFiles(folder, {
    [COMPONENT]: "export function TelaDeEntrada() {\n  const mensagemDeBoasVindasMuitoLongaQueNaoCabeNaLargura = 'Entre com seu e-mail e sua senha para continuar';\n  return mensagemDeBoasVindasMuitoLongaQueNaoCabeNaLargura;\n}\n",
    "src/modulos/pagamentos/servicos/integracoes/cartao/processadorDeCobrancas.ts": "export const taxa = 2;\n",
    ".spec/features/cadastro-de-clientes/SPEC.md": "# Cadastro de clientes\n",
    ".spec/features/cadastro-de-clientes/PLAN.md": "# Plano\n",
    ".spec/features/cadastro-de-clientes/PHASES.md": "# Fases\n\n## Phase 1: Formulário\n- [ ] campos\n",
  });
  return folder;
}

/** Opens the project with the sidebar (git view) and Planejamento open, the centre `centre` px wide. */
async function openNarrow(centre: number) {
  const folder = projectWithChanges(session.projectFolder());
  const bin = session.fakeEngines();
  const { host, browser } = await session.start(folder, { env: { PATH: `${bin}:${process.env.PATH ?? ""}` } });
  // The workbench less the activity bar and the two separators; 280 px is what the defaults give.
  const planejamento = NARROW.width - 52 - 8 - SIDEBAR - centre;
  const sizes = { sidebar: { size: SIDEBAR }, planejamento: { size: planejamento } };
  const layout = { version: 2, panels: { sidebar: "open", planejamento: "open" }, modes: { revisar: sizes, construir: sizes, codigo: sizes } };
  for (const [key, value] of [["ui.profile", "guiado"], ["ui.startMode", "inicio"], ["layout", layout]] as const) {
    expect((await host.call("prefs_set", { key, value })).status).toBe(200);
  }
  expect((await host.call("engines_set_manual_path", { name: "codex", path: join(bin, "codex") })).status).toBe(200);
  const { page, errors } = await browser.open(host.pageUrl());
  await page.setViewportSize(NARROW);
  await page.locator('[data-testid="mode-switch"] [data-mode="inicio"][data-active]').waitFor({ timeout: WAIT_MS });
  return { host, page, errors, folder };
}

async function showSidebarView(page: Page, view: "files" | "git"): Promise<void> {
  const tab = page.locator(`[data-testid="activity-bar"] [data-view="${view}"]`);
  if ((await tab.getAttribute("aria-selected")) !== "true") await tab.click();
  await expect.poll(() => tab.getAttribute("aria-selected")).toBe("true");
}

/** The centre's width in pixels. */
function centreWidth(page: Page): Promise<number> {
  return page.locator('[data-layout-panel="center"]').evaluate((centre) => Math.round(centre.getBoundingClientRect().width));
}

/** Takes the step's screenshot, then expects the centre's layout to hold together. */
async function holdsTogether(page: Page, step: string, width: number): Promise<void> {
  await page.screenshot({ path: session.screenshot(`narrow-centre-${step}-${width}.png`) });
  await expect.poll(() => centreLayoutProblems(page), { timeout: 5_000 }).toEqual([]);
}

describe("the work screens in a narrow centre", () => {
  for (const centre of [280, 200]) {
    it(`Revisar, Construir and Código hold together in a centre ${centre} px wide`, async () => {
      const { host, page, errors, folder } = await openNarrow(centre);
      await goTo(page, "Revisar");
      await showSidebarView(page, "git");
      await expect.poll(() => centreWidth(page)).toBe(centre);

      const list = page.getByTestId("review-list");
      const row = list.locator(`[data-path="${COMPONENT}"]`);
      await row.waitFor({ timeout: WAIT_MS });
      await list.locator('[data-path=".spec/features/cadastro-de-clientes/SPEC.md"]').waitFor({ timeout: WAIT_MS });
      await holdsTogether(page, "revisar-list", centre);
      await row.click();
      await page.getByTestId("review-diff").locator(".cm-editor").first().waitFor({ timeout: WAIT_MS });
      await holdsTogether(page, "revisar-diff", centre);

      await goTo(page, "Construir");
      await page.getByTestId("build-form").waitFor({ timeout: WAIT_MS });
      await page.getByLabel("Documento de fases").fill(".spec/features/login/PHASES.md");
      // The start button's bar sticks to the centre's bottom over the part of the form still below
      // it, which the check would count as drawn over; at the form's end the bar sits in its place.
      await page.locator(".center-body").evaluate((body) => body.scrollTo({ top: body.scrollHeight }));
      await holdsTogether(page, "construir-form", centre);
      expect((await host.call("core_request", { payload: { type: "sim.mode", delayMs: 4_000 } })).status).toBe(200);
      await page.waitForFunction(() => document.querySelector('[data-testid="run-submit"]')?.getAttribute("aria-disabled") !== "true", undefined, { timeout: WAIT_MS });
      await page.getByTestId("run-submit").click();
      await page.getByTestId("build-live").waitFor({ timeout: WAIT_MS });
      await page.locator('[data-phase="1"]').waitFor({ timeout: WAIT_MS });
      await holdsTogether(page, "construir-live", centre);

      await showSidebarView(page, "files");
      await page.locator(`[data-files-tab] button[data-path="${join(folder, "README.md")}"]`).click();
      await showSidebarView(page, "git");
      await goTo(page, "Código");
      await page.getByRole("textbox", { name: "Conteúdo de README.md" }).waitFor({ timeout: WAIT_MS });
      await holdsTogether(page, "codigo", centre);
      await page.getByRole("button", { name: "Localizar (Ctrl F)" }).click();
      await page.getByRole("search").getByLabel("Localizar").waitFor({ timeout: WAIT_MS });
      await holdsTogether(page, "codigo-find", centre);
      // The git view's row opens the file's diff in a second tab, its name too long for the strip.
      await page.locator(`.git-row-main[aria-label="${COMPONENT}"]`).click();
      await page.locator('[data-layout-panel="center"] [data-testid="git-diff-view"] .cm-editor').first().waitFor({ timeout: WAIT_MS });
      await holdsTogether(page, "codigo-diff", centre);
      expect(errors).toEqual([]);
    });
  }
});
