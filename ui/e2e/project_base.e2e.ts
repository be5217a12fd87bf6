// The project base and the history through the real backend and the stand-in core: a new
// project's strip starts the init conversation, its conversation and row are stored, a run's
// row gets its snapshot's phases, and a core that dies leaves nothing open.
import { execFileSync } from "node:child_process";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { coreRequests } from "./support/core_log";
import { gitRepo, writeFiles } from "./support/git_repo";
import { e2eSession } from "./support/session";
import type { TestHost } from "./support/testhost";
import { until, WAIT_MS } from "./support/wait";

const session = e2eSession();
/** A new project: an empty git repository. */
function newProject(): string {
  return gitRepo(session.projectFolder());
}

async function start(folder: string) {
  const coreLog = join(session.projectFolder(), "core.log");
  const { host, browser } = await session.start(folder, {
    env: { PATH: `${session.fakeEngines()}:${process.env.PATH ?? ""}`, KORVANE_CORE_LOG: coreLog },
  });
  for (const [key, value] of [["ui.profile", "guiado"], ["ui.startMode", "inicio"]]) {
    expect((await host.call("prefs_set", { key, value })).status).toBe(200);
  }
  const { page, errors } = await browser.open(host.pageUrl());
  return { host, page, errors, coreLog };
}

interface Listing {
  runs: Array<Record<string, unknown>>;
  sessions: Array<Record<string, unknown>>;
}

async function history(host: TestHost, project: string): Promise<Listing> {
  const answer = await host.call("history_list", { project });
  expect(answer.status).toBe(200);
  return answer.body as Listing;
}

/** The phases the store holds, read with the sqlite3 tool (the listing leaves them out). */
function storedPhases(host: TestHost): Array<Record<string, unknown>> {
  const database = join(host.dataDir, "korvane.sqlite");
  const text = execFileSync("sqlite3", ["-readonly", "-json", database, "SELECT num, title, status FROM run_phases ORDER BY num"], {
    encoding: "utf8",
  });
  return text.trim() === "" ? [] : (JSON.parse(text) as Array<Record<string, unknown>>);
}

function strip(page: Page) {
  return page.getByTestId("project-base-strip");
}

async function stripText(page: Page, text: string): Promise<void> {
  await page.getByTestId("project-base-strip-text").filter({ hasText: text }).waitFor({ timeout: WAIT_MS });
}

/** The strip's "Próximo passo" once the engines are known and it can start. */
async function nextStep(page: Page) {
  const button = strip(page).getByRole("button", { name: "Próximo passo" }).first();
  await page.waitForFunction(
    () => {
      const found = [...document.querySelectorAll('[data-testid="project-base-strip"] button')].find((b) => b.textContent === "Próximo passo");
      return !!found && found.getAttribute("aria-disabled") !== "true";
    },
    undefined,
    { timeout: WAIT_MS },
  );
  return button;
}

describe("the project base strip", () => {
  it("a new project's strip runs init to 4 de 4 documentos prontos; its conversation and row are stored once", async () => {
    const folder = newProject();
    const { host, page, errors, coreLog } = await start(folder);
    await stripText(page, "Falta: Descrição, Histórias de uso, Banco de dados, Fases do projeto");
    await expect(strip(page).getByRole("button", { name: "Esconder detalhes" }).getAttribute("aria-expanded")).resolves.toBe("true");
    await page.screenshot({ path: session.screenshot("project-base-missing.png") });

    await (await nextStep(page)).click();
    await stripText(page, "4 de 4 documentos prontos");
    await page.screenshot({ path: session.screenshot("project-base-ready.png") });

    const row = await until("a linha do init com fim", async () => {
      const { sessions } = await history(host, folder);
      return sessions.length === 1 && sessions[0].endedAt !== null ? sessions[0] : undefined;
    });
    expect(row).toMatchObject({ command: "init", costUsd: expect.any(Number), conversationId: expect.any(String) });
    const read = await host.call("conversation_read", { conversationId: row.conversationId });
    const items = (read.body as { items: Array<Record<string, unknown>> }).items;
    expect(items.map((item) => item.type)).toEqual(["session.started", "message.text", "session.turn", "session.result"]);
    expect(coreRequests(coreLog, "init.watch")).toHaveLength(1);
    expect(errors).toEqual([]);
  });

  it("a run started as the window would is recorded finished with the three phases of its snapshot", async () => {
    // A phases document without phase headings: the stand-in core builds three untitled phases.
    const folder = gitRepo(session.projectFolder(), { ".spec/features/x/PHASES.md": "# x\n" });
    const { host, page } = await start(folder);
    await stripText(page, "Falta:");
    const started = await host.call("core_request", {
      payload: { type: "run.start", project: folder, options: { doc: ".spec/features/x/PHASES.md", engine: "codex" } },
    });
    expect(started.status).toBe(200);
    await until("a execução concluída com fases", async () => {
      const { runs } = await history(host, folder);
      return runs.length === 1 && runs[0].status === "finished" && storedPhases(host).length > 0 ? true : undefined;
    });
    expect(storedPhases(host)).toEqual([
      { num: 1, title: "Fase 1", status: "done" },
      { num: 2, title: "Fase 2", status: "done" },
      { num: 3, title: "Fase 3", status: "done" },
    ]);
  });

  it("a core that dies mid-work leaves no row open; the new core watches the base and init starts again", async () => {
    const folder = newProject();
    const { host, page, coreLog } = await start(folder);
    await stripText(page, "Falta:");
    expect((await host.call("core_request", { payload: { type: "sim.mode", delayMs: 60_000 } })).status).toBe(200);
    await (await nextStep(page)).click();
    writeFiles(folder, { ".spec/x.md": "# x\n" });
    await host.call("core_request", { payload: { type: "run.start", project: folder, options: { doc: ".spec/x.md", engine: "codex" } } });
    await until("a sessão e a execução abertas", async () => {
      const { runs, sessions } = await history(host, folder);
      return runs.length === 1 && sessions.length === 1 ? true : undefined;
    });
    const busy = strip(page).getByRole("button", { name: "Próximo passo" }).first();
    await expect(busy.getAttribute("aria-disabled")).resolves.toBe("true");
    await expect(busy.getAttribute("title")).resolves.toBe(
      "Descrever o projeto em andamento nesta pasta; aguarde o fim ou cancele para iniciar outra conversa",
    );
    await page.screenshot({ path: session.screenshot("project-base-running.png") });

    await host.call("core_request", { payload: { type: "sim.exit", code: 3 } });
    await page.getByTestId("core-down-banner").waitFor({ timeout: WAIT_MS });
    await page.screenshot({ path: session.screenshot("project-base-core-down.png") });
    await page.getByTestId("core-down-banner").waitFor({ state: "detached", timeout: WAIT_MS });

    const closed = await until("nenhuma linha aberta", async () => {
      const { runs, sessions } = await history(host, folder);
      const open = [...runs, ...sessions].some((row) => row.endedAt === null || row.status === "running");
      return open ? undefined : { runs, sessions };
    });
    expect(closed.runs[0].status).toBe("failed");
    await until("o novo núcleo recebe init.watch", () => (coreRequests(coreLog, "init.watch").length === 2 ? true : undefined));
    await (await nextStep(page)).click();
    await until("um novo init", () => (coreRequests(coreLog, "session.start").length === 2 ? true : undefined));
    await page.screenshot({ path: session.screenshot("project-base-restarted.png") });
  });
});
