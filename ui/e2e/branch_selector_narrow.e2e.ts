// The branch selector of the git view with the sidebar at its minimum: typing a long new branch
// name scrolls nothing sideways (the view's title stays whole where it was), the offer to create
// it breaks inside the list, and the remote branches' names start in line with the local ones.
import { describe, expect, it } from "vitest";
import { git, gitRepo } from "./support/git_repo";
import { e2eSession } from "./support/session";
import { openGitView, waitForBox } from "./support/steps";
import { layoutProblems } from "./support/centre_layout";
import { openAtMinimumSize } from "./support/window_start";

const session = e2eSession();

const NEW_BRANCH = "feature/exportar-csv-com-cabecalho-e-rodape";
const NARROWEST = { sidebar: { size: 160 }, planejamento: { size: 540 } };
const POPUP = ".git-branch-popup";

/** A repository on main with a local branch and, at its remote, two branches fetched. */
function repoWithRemote(): string {
  const folder = gitRepo(session.projectFolder(), { "README.md": "# loja\n" });
  const remote = session.projectFolder();
  git(remote, "init", "-q", "--bare", "-b", "main");
  git(folder, "remote", "add", "origin", remote);
  git(folder, "branch", "feature/local");
  git(folder, "push", "-q", "origin", "main", "main:feature/remota");
  git(folder, "fetch", "-q", "origin");
  return folder;
}

/** Every element around the git view's title that is scrolled sideways, with how far. */
function sidewaysScrollsInPage() {
  const title = document.querySelector('[data-testid="git-tab"] .git-header h2')!;
  const scrolled: string[] = [];
  for (let box: Element | null = title; box; box = box.parentElement) {
    if (box.scrollLeft !== 0) scrolled.push(`${box.tagName.toLowerCase()}.${String(box.className).split(" ")[0]} ${box.scrollLeft}`);
  }
  return scrolled;
}

/** The left edges of the branch names in the open list, by group ("Locais", "Remotos"). */
function nameEdgesInPage(css: string) {
  return Array.from(document.querySelectorAll(`${css} [role="group"]`)).map((group) => ({
    group: group.getAttribute("aria-label"),
    edges: Array.from(group.querySelectorAll(".git-option-name")).map((name) => Math.round(name.getBoundingClientRect().left)),
  }));
}

describe("the branch selector in a sidebar at its minimum", () => {
  it("typing a long new name scrolls nothing sideways, and remote names line up with the local ones", async () => {
    const folder = repoWithRemote();
    const { page, ui } = await openAtMinimumSize(session, folder, { profile: "desenvolvedor", startMode: "codigo", modes: { codigo: NARROWEST } });
    await openGitView(ui);
    const sidebar = await waitForBox(ui, { css: '[data-layout-panel="sidebar"]' });
    expect(Math.round(sidebar.width)).toBeLessThanOrEqual(200);
    const title = await waitForBox(ui, { css: '[data-testid="git-tab"] .git-header h2' });

    await page.getByTestId("git-branch-selector").click();
    await waitForBox(ui, { css: `${POPUP} [role="group"] .git-option-name` });
    await page.screenshot({ path: session.screenshot("branch-selector-narrow-list.png") });
    const groups = await ui.evaluate(nameEdgesInPage, POPUP);
    expect(groups.map((group) => group.group)).toEqual(["Locais", "Remotos"]);
    const edges = new Set(groups.flatMap((group) => group.edges));
    expect([...edges], JSON.stringify(groups)).toHaveLength(1);
    expect(await layoutProblems(ui, POPUP)).toEqual([]);

    await page.keyboard.type(NEW_BRANCH);
    await waitForBox(ui, { css: `${POPUP} .git-option`, name: `Criar branch '${NEW_BRANCH}'` });
    await page.screenshot({ path: session.screenshot("branch-selector-narrow-typed.png") });
    expect(await ui.evaluate(sidewaysScrollsInPage)).toEqual([]);
    expect(await waitForBox(ui, { css: '[data-testid="git-tab"] .git-header h2' })).toEqual(title);
    expect(await layoutProblems(ui, POPUP)).toEqual([]);
    expect(ui.errors()).toEqual([]);
  });
});
