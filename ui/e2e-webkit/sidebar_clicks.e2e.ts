// Clicks near the right edge of the sidebar's scrolling views in the desktop window (WebKitGTK),
// where the engine's overlay scroll bar lies: "Preparar tudo" at its centre in a git view that
// scrolls stages the changes, and a click at the right end of a file-tree row in a tree that
// scrolls opens the file. The mode buttons stay put when Revisar's count appears.
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { git, gitRepo, writeFiles } from "../e2e/support/git_repo";
import { modeButtonBoxes, openFileAtRowEnd, steadyModeButtonBoxes, openGitView, stageAllAtCentre, usePreferences, waitForBox, WINDOW_SIZES } from "../e2e/support/steps";
import { testId } from "../e2e/support/driver/ui_driver";
import { webkitSession } from "./support/webkit_session";

const session = webkitSession();

/** A repository with a history long enough that the git view scrolls. */
function longHistory(folder: string, commits: number): string {
  gitRepo(folder, { "a.txt": "um\n", "b.txt": "dois\n" });
  for (let index = 1; index < commits; index += 1) git(folder, "commit", "-q", "--allow-empty", "-m", `mudança ${index}`);
  return folder;
}

describe("clicks at the right of the sidebar's scrolling views", () => {
  it.each(WINDOW_SIZES)("at $width×$height 'Preparar tudo' clicked at its centre stages the changes", async ({ width, height }) => {
    const folder = longHistory(session.projectFolder(), 80);
    writeFiles(folder, { "a.txt": "um\nmudou\n", "b.txt": "dois\nmudou\n", "novo.txt": "novo\n" });
    const ui = await session.start(folder);
    await usePreferences(ui, { "ui.profile": "desenvolvedor", "ui.startMode": "codigo" });
    await ui.setSize(width, height);
    await openGitView(ui);
    await ui.screenshot(`git-view-${width}`);
    await stageAllAtCentre(ui, folder, ["a.txt", "b.txt", "novo.txt"]);
    await waitForBox(ui, testId("git-section-staged"));
    await ui.screenshot(`git-staged-${width}`);
  });

  it.each(WINDOW_SIZES)("at $width×$height a click at the right end of a file-tree row opens the file", async ({ width, height }) => {
    const files: Record<string, string> = {};
    for (let index = 0; index < 60; index += 1) files[`arquivo-${String(index).padStart(2, "0")}.txt`] = `${index}\n`;
    const folder = gitRepo(session.projectFolder(), files);
    const ui = await session.start(folder);
    await usePreferences(ui, { "ui.profile": "desenvolvedor", "ui.startMode": "codigo" });
    await ui.setSize(width, height);
    const modes = await steadyModeButtonBoxes(ui);
    await openFileAtRowEnd(ui, join(folder, "arquivo-01.txt"));
    await ui.screenshot(`file-open-${width}`);

    writeFiles(folder, { "arquivo-02.txt": "mudou\n" });
    await waitForBox(ui, testId("mode-count-revisar"));
    expect(await modeButtonBoxes(ui), "os botões de modo com a contagem de Revisar").toEqual(modes);
  });
});
