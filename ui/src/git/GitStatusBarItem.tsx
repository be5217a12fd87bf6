// The git item of the status bar: the current branch (a click goes to the branch selector), the
// checkout and merge pickers, the ahead/behind badge and the publish or sync button.
import { useState, type CSSProperties } from "react";
import { useOptionalLayout } from "../base/layout/LayoutProvider";
import { setSidebarTab } from "../base/navigation";
import { uiStore, useUiState } from "../base/store";
import { plural, translate } from "../base/translate";
import { BranchCreateInput } from "./BranchCreateInput";
import { GitIcon } from "./GitIcons";
import { checkoutPanel, mergePanel } from "./git_actions";
import { runPanelOperation } from "./git_operation";
import { invokeCommand } from "../base/adapter";
import { publishReason } from "./sync_action";
import { useMenuKeys } from "./useMenuKeys";

/** The characters of the branch's name that stay in view however short the bar is: the engines' states give way first. */
const BRANCH_NAME_FLOOR = 12;

/** The width the branch's button keeps at the least: its whole name up to the floor, in the bar's monospaced font. */
function branchFloor(name: string): CSSProperties {
  return { "--branch-floor": `${Math.min(Array.from(name).length, BRANCH_NAME_FLOOR)}ch` } as CSSProperties;
}


interface PickerProps {
  label: string;
  text: string;
  listLabel: string;
  reason: string | null;
  lead?: { label: string; run: () => void };
  items: Array<{ name: string; disabled: boolean }>;
  empty: string | null;
  onPick: (name: string) => void;
}

/** A button that opens a short list of branches above the status bar. */
function BranchPicker({ label, text, listLabel, reason, lead, items, empty, onPick }: PickerProps) {
  const [open, setOpen] = useState(false);
  const menu = useMenuKeys(open, () => setOpen(false), "end");
  const choose = (run: () => void) => {
    setOpen(false);
    run();
  };
  return (
    <span className="statusbar-git-picker">
      <button
        type="button"
        className="statusbar-git-button"
        aria-label={label}
        aria-haspopup="menu"
        aria-expanded={open}
        aria-disabled={reason !== null || undefined}
        title={reason ?? label}
        onClick={() => reason === null && setOpen((value) => !value)}
      >
        {text} ▴
      </button>
      {open && (
        <div className="git-menu bg-panel border-strong" role="menu" aria-label={listLabel} ref={menu.ref} onKeyDown={menu.onKeyDown}>
          {lead && (
            <button type="button" role="menuitem" className="git-menu-item" onClick={() => choose(lead.run)}>
              {lead.label}
            </button>
          )}
          <div className="git-group-label text-3 text-11">{listLabel}</div>
          {items.map((item) => (
            <button
              key={item.name}
              type="button"
              role="menuitem"
              className="git-menu-item font-mono"
              aria-disabled={item.disabled || undefined}
              onClick={() => !item.disabled && choose(() => onPick(item.name))}
            >
              {item.name}
            </button>
          ))}
          {empty && <p className="text-3 text-11.5 git-empty">{empty}</p>}
        </div>
      )}
    </span>
  );
}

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
        className="statusbar-git-button statusbar-git-branch font-mono"
        data-testid="git-status-branch"
        style={branchFloor(current)}
        aria-label={translate("git.statusbar.branch", { current })}
        title={`${translate("git.statusbar.branch", { current })}\n${translate("git.ref.current", { name: current })}`}
        onClick={goToSelector}
      >
        <GitIcon name="branch" size={12} /> <span className="statusbar-git-branch-name">{current}</span>
      </button>
      <BranchPicker
        label={translate("git.statusbar.switch", { branch: current })}
        text={translate("git.statusbar.switchTitle")}
        listLabel={translate("git.statusbar.locals")}
        reason={pickerReason}
        lead={{ label: translate("git.statusbar.create"), run: () => setCreating(true) }}
        items={(branches?.branches ?? []).map((name) => ({ name, disabled: name === branches?.current }))}
        empty={others.length === 0 ? translate("git.statusbar.noOthers") : null}
        onPick={(name) => void checkoutPanel(root, name)}
      />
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
      <BranchPicker
        label={translate("git.statusbar.merge")}
        text={translate("git.op.merge")}
        listLabel={translate("git.statusbar.mergeList")}
        reason={pickerReason ?? (others.length === 0 ? translate("git.statusbar.noOthers") : null)}
        items={others.map((name) => ({ name, disabled: false }))}
        empty={null}
        onPick={(name) => void mergePanel(root, name)}
      />
      {remoteButton}
      {creating && branches && (
        <div className="statusbar-git-create bg-panel border-strong">
          <BranchCreateInput root={root} names={branches.branches} busy={busy} onClose={() => setCreating(false)} />
        </div>
      )}
    </div>
  );
}
