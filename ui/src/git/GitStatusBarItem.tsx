// The git item of the status bar: the current branch (a click goes to the branch selector), the
// checkout and merge pickers, the ahead/behind badge and the publish or sync button.
import { useState } from "react";
import { useOptionalLayout } from "../shell/layout/LayoutProvider";
import { setSidebarTab } from "../shell/navigation";
import { uiStore, useUiState } from "../shell/store";
import { plural, translate } from "../shell/translate";
import { BranchCreateInput } from "./BranchCreateInput";
import { GitIcon } from "./GitIcons";
import { checkoutPanel, mergePanel } from "./git_actions";
import { runPanelOperation } from "./git_operation";
import { invokeCommand } from "../shell/adapter";
import { publishReason } from "./sync_action";

const CREATE = "\0create";

export function GitStatusBarItem() {
  const root = useUiState((state) => (state.project.current?.hasGit ? state.project.current.path : null));
  const branches = useUiState((state) => state.git.branches);
  const busy = useUiState((state) => state.git.operation !== null);
  const logEmpty = useUiState((state) => state.git.log.length === 0);
  const technical = useUiState((state) => state.ui.technicalDetails || state.ui.mode === "codigo");
  const layout = useOptionalLayout();
  const [creating, setCreating] = useState(false);
  const [running, setRunning] = useState<"publish" | "sync" | null>(null);
  if (root === null) return null;

  const current = !branches ? translate("git.unknown") : branches.detached ? translate("git.branch.detached") : branches.current ?? translate("git.unknown");
  const pickerReason = busy ? translate("git.commit.reason.running") : !branches ? translate("git.unknown") : null;
  const others = branches ? branches.branches.filter((name) => name !== branches.current) : [];

  const goToSelector = () => {
    layout?.controller.show("sidebar");
    setSidebarTab("git");
    uiStore.setSlice("ui", (ui) => ({ branchSelectorFocus: ui.branchSelectorFocus + 1 }));
  };

  const runRemote = async (kind: "publish" | "sync") => {
    setRunning(kind);
    await runPanelOperation(root, kind, 1, async () => {
      await invokeCommand(kind === "publish" ? "git_publish" : "git_sync", { root });
    });
    setRunning(null);
  };

  let remoteButton = null;
  if (branches && !branches.detached && !branches.upstream) {
    const reason =
      running === "publish"
        ? translate("git.sync.running.publish")
        : pickerReason ?? publishReason(branches) ?? (logEmpty ? translate("git.statusbar.noCommits") : null);
    remoteButton = (
      <button type="button" className="statusbar-git-button" aria-disabled={reason !== null || undefined} title={reason ?? translate("git.op.publish")} onClick={() => reason === null && void runRemote("publish")}>
        {translate("git.op.publish")}
      </button>
    );
  } else {
    const reason = running === "sync" ? translate("git.sync.running.sync") : pickerReason;
    remoteButton = (
      <button
        type="button"
        className="statusbar-git-button"
        aria-label={translate("git.statusbar.sync")}
        aria-disabled={reason !== null || undefined}
        title={reason ?? translate("git.statusbar.sync")}
        onClick={() => reason === null && void runRemote("sync")}
      >
        ⇅
      </button>
    );
  }

  return (
    <div className="statusbar-git" role="toolbar" aria-label={translate("git.statusbar")} data-testid="git-status-bar">
      <button
        type="button"
        className="statusbar-git-button font-mono"
        data-testid="git-status-branch"
        aria-label={translate("git.statusbar.branch", { current })}
        title={`${translate("git.statusbar.branch", { current })}\n${translate("git.ref.current", { name: current })}`}
        onClick={goToSelector}
      >
        <GitIcon name="branch" size={12} /> {current}
      </button>
      <select
        className="statusbar-git-select"
        aria-label={translate("git.statusbar.switch", { branch: current })}
        title={pickerReason ?? translate("git.statusbar.switchTitle")}
        disabled={pickerReason !== null}
        value=""
        onChange={(event) => {
          const value = event.target.value;
          if (value === CREATE) setCreating(true);
          else if (value) void checkoutPanel(root, value);
        }}
      >
        <option value="">{translate("git.statusbar.switchTitle")}</option>
        <option value={CREATE}>{translate("git.statusbar.create")}</option>
        <optgroup label={translate("git.statusbar.locals")}>
          {branches?.branches.map((name) => (
            <option key={name} value={name} disabled={name === branches.current}>
              {name}
            </option>
          ))}
          {others.length === 0 && <option disabled>{translate("git.statusbar.noOthers")}</option>}
        </optgroup>
      </select>
      {technical && branches?.upstream && branches.ahead !== null && branches.behind !== null && (
        <span
          className="font-mono"
          data-testid="git-ahead-behind"
          aria-label={plural("git.statusbar.aheadBehind", branches.ahead, { behind: branches.behind, upstream: branches.upstream })}
          title={plural("git.statusbar.aheadBehind", branches.ahead, { behind: branches.behind, upstream: branches.upstream })}
        >
          ↑{branches.ahead} ↓{branches.behind}
        </span>
      )}
      <select
        className="statusbar-git-select"
        aria-label={translate("git.statusbar.merge")}
        title={pickerReason ?? translate("git.statusbar.merge")}
        disabled={pickerReason !== null || others.length === 0}
        value=""
        onChange={(event) => event.target.value && void mergePanel(root, event.target.value)}
      >
        <option value="">{translate("git.op.merge")}</option>
        <optgroup label={translate("git.statusbar.mergeList")}>
          {others.map((name) => (
            <option key={name} value={name}>
              {name}
            </option>
          ))}
        </optgroup>
      </select>
      {remoteButton}
      {creating && branches && (
        <div className="statusbar-git-create bg-panel border-strong">
          <BranchCreateInput root={root} names={branches.branches} busy={busy} onClose={() => setCreating(false)} />
        </div>
      )}
    </div>
  );
}
