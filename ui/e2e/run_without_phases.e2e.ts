// A build asked for a phases document that does not exist (the project's, never planned): the
// stand-in core refuses the run as a core does, so Construir keeps its form and says why, no run
// is shown as built, and none enters the history.
import { describe, expect, it } from "vitest";
import { gitRepo } from "./support/git_repo";
import { e2eSession } from "./support/session";
import { WAIT_MS } from "./support/wait";
import { goTo } from "./support/mode_screen";
import { openAtMinimumSize } from "./support/window_start";

const session = e2eSession();

describe("a build without its phases document", () => {
  it("is refused with the reason, and nothing is built or recorded", async () => {
    const folder = gitRepo(session.projectFolder(), { "README.md": "# loja\n" });
    const { host, page, errors } = await openAtMinimumSize(session, folder, { profile: "guiado", startMode: "inicio" });
    await goTo(page, "Construir");
    await expect.poll(() => page.getByLabel("Documento de fases").inputValue(), { timeout: WAIT_MS }).toBe(".spec/init/project-phases.md");
    await page.waitForFunction(() => document.querySelector('[data-testid="run-submit"]')?.getAttribute("aria-disabled") !== "true", undefined, { timeout: WAIT_MS });
    await page.getByTestId("run-submit").click();

    const blocked = page.getByTestId("run-blocked");
    await blocked.waitFor({ timeout: WAIT_MS });
    await expect(blocked.textContent()).resolves.toBe("Execução recusada: o documento de fases .spec/init/project-phases.md não existe");
    await page.screenshot({ path: session.screenshot("run-without-phases.png") });
    expect(await page.getByTestId("build-live").count()).toBe(0);
    expect(await page.getByTestId("build-summary-title").count()).toBe(0);
    await page.getByTestId("build-form").waitFor({ timeout: WAIT_MS });
    const history = (await host.call("history_list", { project: folder })).body as { runs: unknown[] };
    expect(history.runs).toEqual([]);
    expect(errors).toEqual([]);
  });
});
