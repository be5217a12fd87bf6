// The warning of a project folder without git, with the button that runs `git init` there.
import { Button } from "../base/dialogs/Button";
import { Callout } from "../base/dialogs/Callout";
import { initGitInCurrentProject } from "../base/project_opening";
import { useUiState } from "../base/store";
import { translate } from "../base/translate";

export function NoGitWarning() {
  const project = useUiState((state) => state.project.current);
  const running = useUiState((state) => state.project.gitInitRunning);
  if (!project || project.hasGit) return null;
  return (
    <Callout
        testId="no-git-warning"
        variant="warning"
        role="alert"
        title={translate("project.noGit.title")}
        body={translate("project.noGit.text", { path: project.path })}
        actions={
          <Button
            variant="secondary"
            reason={running ? translate("project.noGit.initRunning") : null}
            showReason
            onClick={() => void initGitInCurrentProject()}
          >
            {translate("project.noGit.init")}
          </Button>
        }
      />
  );
}
