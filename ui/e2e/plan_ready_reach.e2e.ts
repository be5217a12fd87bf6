// A planning that ends waiting for the user, twenty times in a row at the window's minimum size
// and at its default one: once the panel has settled (the reply composer in place, the documents
// opened beside it), "Construir agora" lies wholly inside the log's visible box and the point at
// its centre is the button itself.
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { gitRepo } from "./support/git_repo";
import { answerYes, beginPlanning } from "./support/planning";
import { e2eSession } from "./support/session";
import { WAIT_MS } from "./support/wait";

const session = e2eSession();

const RUNS = 20;
/** The most one planning may take on a busy machine; the test's limit is this for each run. */
const RUN_LIMIT_MS = 20_000;
const SIZES = [
  { width: 960, height: 600 },
  { width: 1280, height: 800 },
];

const SLUG = "login-com-e-mail-e-senha";
const DOCUMENTS: Record<string, string> = {
  "SPEC.md": "# Especificação\n\nlogin com e-mail e senha\n",
  "PLAN.md": "# Plano\n\n1. Preparar\n2. Construir\n3. Verificar\n",
  "PHASES.md": "# Fases\n\n## Phase 1: Preparar\n\n- [ ] Criar o modelo\n\n## Phase 2: Construir\n\n- [ ] Escrever as telas\n\n## Phase 3: Verificar\n\n- [ ] Rodar os testes\n",
};

/**
 * A core whose plannings, once their question is answered, name the documents, say they are done
 * and end their turn without ending the session: the conversation waits for the user.
 */
function waitingPlanningScenario(folder: string): string {
  const common = { sessionId: "${sessionId}", project: "${project}" };
  const file = join(folder, "scenario.json");
  const files = Object.keys(DOCUMENTS).map((name) => ({ path: `.spec/features/${SLUG}/${name}`, change: "criado" }));
  const replies = [
    { emit: { type: "session.waiting", ...common, request_id: "${request_id}", pending: false } },
    { delayMs: 40, emit: { type: "command.artifacts", ...common, slug: SLUG, phasesPath: `.spec/features/${SLUG}/PHASES.md`, files } },
    { emit: { type: "message.text", ...common, text: "Pronto." } },
    { emit: { type: "session.turn", ...common, turn: 1, is_error: false, cost_usd: 0.02 } },
  ];
  writeFileSync(file, JSON.stringify({ replies: { "session.answer": replies } }));
  return file;
}

/** Opens Conversar at the size with the files view in the sidebar. */
async function openConversar(size: { width: number; height: number }): Promise<{ page: Page; errors: string[] }> {
  const folder = gitRepo(session.projectFolder());
  mkdirSync(join(folder, ".spec/features", SLUG), { recursive: true });
  for (const [name, text] of Object.entries(DOCUMENTS)) writeFileSync(join(folder, ".spec/features", SLUG, name), text);
  const env = { PATH: `${session.fakeEngines()}:${process.env.PATH ?? ""}`, KORVANE_CORE_SCENARIO: waitingPlanningScenario(session.projectFolder()) };
  const { host, browser } = await session.start(folder, { env });
  for (const [key, value] of [["ui.profile", "guiado"], ["ui.startMode", "inicio"]]) {
    expect((await host.call("prefs_set", { key, value })).status).toBe(200);
  }
  const { page, errors } = await browser.open(host.pageUrl());
  await page.setViewportSize(size);
  await page.getByTestId("mode-switch").getByRole("button", { name: "Conversar" }).click();
  const files = page.locator('[data-testid="activity-bar"] [data-view="files"]');
  if ((await files.getAttribute("aria-selected")) !== "true") await files.click();
  await expect.poll(() => files.getAttribute("aria-selected")).toBe("true");
  return { page, errors };
}

/** Closes the conversation on show (cancelling it when it is still open), leaving a fresh composer. */
async function closeConversation(page: Page): Promise<void> {
  await page.getByTestId("conversation-tabs").getByRole("button", { name: /^Fechar a conversa/ }).first().click();
  const dialog = page.getByTestId("close-tab-dialog");
  const fresh = page.getByTestId("composer-intent");
  await dialog.or(fresh).first().waitFor({ timeout: WAIT_MS });
  if (await dialog.isVisible()) await dialog.getByRole("button", { name: "Cancelar sessão e fechar" }).click();
  await fresh.waitFor({ timeout: WAIT_MS });
}

/**
 * Waits until the log, its content and the button have kept their boxes and scroll position for
 * ten frames (at most three seconds of frames), then answers what keeps the button from a click:
 * "" when nothing does.
 */
function buildButtonOutOfReach(page: Page): Promise<string> {
  return page.getByTestId("plan-ready-build").evaluate(async (button) => {
    const log = button.closest('[role="log"]')!;
    const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
    const shape = () => {
      const a = log.getBoundingClientRect();
      const b = button.getBoundingClientRect();
      return [a.top, a.bottom, log.scrollTop, log.scrollHeight, b.top, b.bottom].map(Math.round).join();
    };
    for (let frames = 0, same = 0, last = ""; frames < 180 && same < 10; frames += 1) {
      await frame();
      const now = shape();
      same = now === last ? same + 1 : 0;
      last = now;
    }
    const view = log.getBoundingClientRect();
    const visible = { top: view.top + log.clientTop, bottom: view.top + log.clientTop + log.clientHeight, left: view.left, right: view.right };
    const box = button.getBoundingClientRect();
    const problems: string[] = [];
    if (box.top < visible.top - 0.5 || box.bottom > visible.bottom + 0.5 || box.left < visible.left - 0.5 || box.right > visible.right + 0.5) {
      problems.push(`fora da área visível do registro (botão ${Math.round(box.top)}–${Math.round(box.bottom)}, registro ${Math.round(visible.top)}–${Math.round(visible.bottom)})`);
    }
    const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
    if (!hit || !button.contains(hit)) problems.push(`o centro cai em ${hit ? `${hit.tagName.toLowerCase()}.${String(hit.className).split(" ")[0]}` : "nada"}`);
    return problems.join("; ");
  });
}

describe("'Construir agora' at a planning's end", () => {
  it.each(SIZES)(`at $width×$height is whole in the log's view and takes a click, ${RUNS} plannings in a row`, async (size) => {
    const { page, errors } = await openConversar(size);
    const failures: string[] = [];
    for (let run = 1; run <= RUNS; run += 1) {
      if (run > 1) await closeConversation(page);
      await beginPlanning(page, `login com e-mail e senha ${run}`);
      await answerYes(page);
      await page.getByTestId("plan-ready-card").getByRole("list", { name: "Fases do plano" }).waitFor({ timeout: WAIT_MS });
      await page.getByTestId("planejamento-session-status").and(page.locator('[data-status="idle"]')).waitFor({ timeout: WAIT_MS });
      await page.getByTestId("planejamento-composer").waitFor({ timeout: WAIT_MS });
      const problem = await buildButtonOutOfReach(page);
      if (problem) {
        failures.push(`${run}: ${problem}`);
        await page.screenshot({ path: session.screenshot(`plan-ready-reach-${size.width}-${run}.png`) });
      }
    }
    await page.screenshot({ path: session.screenshot(`narrow-centre-plan-ready-${size.width}.png`) });
    expect(failures).toEqual([]);
    expect(errors).toEqual([]);
  }, RUNS * RUN_LIMIT_MS);

  it.each(SIZES)("at $width×$height stays whole in view while the reply composer grows under the log", async (size) => {
    const { page, errors } = await openConversar(size);
    await beginPlanning(page, "login com e-mail e senha");
    await answerYes(page);
    await page.getByTestId("plan-ready-card").getByRole("list", { name: "Fases do plano" }).waitFor({ timeout: WAIT_MS });
    await page.getByTestId("planejamento-session-status").and(page.locator('[data-status="idle"]')).waitFor({ timeout: WAIT_MS });
    const composer = page.getByTestId("planejamento-composer");
    expect(await buildButtonOutOfReach(page)).toBe("");

    // The composer takes more lines as the reply is written: the log's own box gets shorter.
    const logHeight = () => page.locator('[role="log"]').first().evaluate((log) => log.clientHeight);
    const before = await logHeight();
    await composer.locator("textarea").fill("uma resposta\ncom várias\nlinhas\npara o\nassistente\nler");
    await expect.poll(logHeight).toBeLessThan(before);
    expect(await buildButtonOutOfReach(page)).toBe("");
    await page.screenshot({ path: session.screenshot(`plan-ready-reach-composer-${size.width}.png`) });
    expect(errors).toEqual([]);
  });
});
