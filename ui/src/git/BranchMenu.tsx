// The branch bar's "Branch" menu: new branch, merge, rebase, stash, pull, pull request (not yet
// available) and delete, each unavailable with its reason.
import { useRef, useState } from "react";
import { errorText, invokeCommand } from "../base/adapter";
import { plural, translate } from "../base/translate";
import { branchMenuReasons, defaultMergeTarget } from "./branch_rules";
import { inlineCommand } from "./git_actions";
import { deleteBranchFlow, withStash, type DeleteStep } from "./git_flows";
import { showToast } from "./git_slice";
import type { BranchesInfo, GitStatus } from "./git_types";
import type { InlineErrorState } from "./GitFeedback";
import { wouldOverwrite } from "./humanize_git_error";
import { useMenuKeys } from "./useMenuKeys";

export type MenuDialogRequest =
  | { kind: "merge"; source: string; current: string; count: number; confirm: () => void }
  | { kind: "rebase"; current: string; base: string; count: number | null; confirm: () => void }
  | { kind: "delete"; branch: string; unintegrated: number; remote: string | null; confirm: () => void }
  | { kind: "switch"; target: string; confirm: () => void }
  | { kind: "pull"; confirm: () => void };

interface Preview {
  mergeCount?: number;
  unintegrated?: number;
  remote?: string | null;
}

export interface BranchMenuProps {
  root: string;
  branches: BranchesInfo | null;
  status: GitStatus | null;
  busy: boolean;
  onNewBranch: () => void;
  onError: (error: InlineErrorState | null) => void;
  requestDialog: (dialog: MenuDialogRequest) => void;
}

type View = "main" | "merge" | "delete";

export function BranchMenu({ root, branches, status, busy, onNewBranch, onError, requestDialog }: BranchMenuProps) {
  const [open, setOpen] = useState(false);
  const [view, setView] = useState<View>("main");
  const [running, setRunning] = useState(false);
  const previewSeq = useRef(0);
  const button = useRef<HTMLButtonElement>(null);
  const close = (focus = false) => {
    setOpen(false);
    setView("main");
    if (focus) button.current?.focus();
  };
  const menu = useMenuKeys(open, () => close(true), "end");
  const reasons = branchMenuReasons(branches, status, busy || running);
  const current = branches && !branches.detached && branches.current ? branches.current : translate("git.branch.detached");
  const changes = status ? status.staged.length + status.unstaged.length + status.untracked.length : 0;
  const target = branches ? defaultMergeTarget(branches) : null;

  const act = async <T,>(work: () => Promise<{ ok: true; value: T } | { ok: false; error: string }>, retry: () => void): Promise<T | null> => {
    setRunning(true);
    onError(null);
    const answer = await work();
    setRunning(false);
    if (answer.ok) return answer.value;
    onError({ raw: answer.error, retry });
    return null;
  };

  const preview = async (branch: string): Promise<Preview | null> => {
    previewSeq.current += 1;
    const own = previewSeq.current;
    setRunning(true);
    try {
      const answer = await invokeCommand<Preview | null>("git_branch_preview", { root, branch });
      return own === previewSeq.current ? answer ?? {} : null;
    } catch (error) {
      if (own === previewSeq.current) onError({ raw: errorText(error), retry: () => void preview(branch) });
      return null;
    } finally {
      setRunning(false);
    }
  };

  const merge = async (source: string) => {
    close();
    const found = await preview(source);
    if (!found) return;
    requestDialog({
      kind: "merge",
      source,
      current,
      count: found.mergeCount ?? 0,
      confirm: () => void runMerge(source),
    });
  };
  const runMerge = async (source: string) => {
    const answer = await act(() => inlineCommand<{ status?: string } | null>(root, "merge", "git_merge", { branch: source }), () => void runMerge(source));
    if (answer === null) return;
    if (answer?.status === "up_to_date") showToast(translate("git.op.done.mergeUpToDate", { branch: source, current }));
    else if (answer?.status !== "conflict") showToast(translate("git.op.done.merge", { branch: source, current }));
  };

  const rebase = () => {
    close();
    if (!branches?.rebaseBase) return;
    const base = branches.rebaseBase;
    const count = branches.upstream === base && branches.ahead !== null ? branches.ahead : null;
    requestDialog({ kind: "rebase", current, base, count, confirm: () => void runRebase() });
  };
  const runRebase = async () => {
    const answer = await act(() => inlineCommand<{ status?: string; base?: string } | null>(root, "rebase", "git_rebase"), () => void runRebase());
    if (answer === null) return;
    const base = answer?.base ?? branches?.rebaseBase ?? "";
    showToast(translate(answer?.status === "up_to_date" ? "git.op.done.rebaseUpToDate" : "git.op.done.rebase", { branch: current, base }));
  };

  const stash = async () => {
    close();
    if ((await act(() => inlineCommand(root, "stash", "git_stash"), () => void stash())) !== null) showToast(translate("git.op.done.stash"));
  };

  const pull = async () => {
    close();
    setRunning(true);
    onError(null);
    const answer = await inlineCommand<{ branch?: string } | null>(root, "pull", "git_pull");
    setRunning(false);
    if (answer.ok) {
      showToast(translate("git.op.done.pull", { branch: answer.value?.branch ?? current }));
      return;
    }
    if (wouldOverwrite(answer.error)) {
      requestDialog({ kind: "pull", confirm: () => void stashedPull() });
      return;
    }
    onError({ raw: answer.error, retry: () => void pull() });
  };
  const stashedPull = async () => {
    const answer = await act(() => withStash(root, "pull", () => invokeCommand("git_pull", { root })), () => void stashedPull());
    if (answer === null) return;
    showToast(answer.stashKept ? translate("git.stashKept.toast") : translate("git.op.done.pull", { branch: current }));
  };

  const deleteReason = (branch: string): string | null => {
    if (reasons.deleteBranch) return reasons.deleteBranch;
    if (branch === target) return translate("git.deleteBranch.reason.default", { branch });
    if (branch === branches?.current && target === null) return translate("git.deleteBranch.reason.noDefault");
    return null;
  };
  const remove = async (branch: string) => {
    close();
    const found = await preview(branch);
    if (!found) return;
    const unintegrated = found.unintegrated ?? 0;
    const remote = found.remote ?? null;
    requestDialog({ kind: "delete", branch, unintegrated, remote, confirm: () => void runDelete(branch, unintegrated > 0, remote !== null) });
  };
  const runDelete = async (branch: string, force: boolean, hasRemote: boolean, resumeFrom?: DeleteStep, stashed = false) => {
    const isCurrent = branch === branches?.current;
    setRunning(true);
    onError(null);
    const answer = await deleteBranchFlow(root, branch, force, { current: isCurrent, switchTo: isCurrent ? target : null, hasRemote, resumeFrom, withStash: stashed });
    setRunning(false);
    if (answer.ok) {
      showToast(answer.stashKept ? translate("git.stashKept.toast") : translate("git.op.done.deleteBranch", { branch }));
      return;
    }
    if (answer.step === "checkout" && !stashed && wouldOverwrite(answer.error) && target) {
      requestDialog({ kind: "switch", target, confirm: () => void runDelete(branch, force, hasRemote, "checkout", true) });
      return;
    }
    onError({ raw: answer.error, retry: () => void runDelete(branch, force, hasRemote, answer.step, stashed) });
  };

  const item = (key: string, label: string, reason: string | null, run: () => void, danger = false) => (
    <button
      key={key}
      type="button"
      role="menuitem"
      className={danger ? "git-menu-item text-danger-fg" : "git-menu-item"}
      aria-disabled={reason !== null || undefined}
      title={reason ?? undefined}
      onClick={() => reason === null && run()}
    >
      {label}
    </button>
  );

  let entries;
  if (view === "merge") {
    entries = [
      <div key="title" className="git-group-label text-3 text-11">{translate("git.menu.mergeInto", { current })}</div>,
      ...(branches?.branches.filter((name) => name !== branches.current) ?? []).map((name) => item(`m:${name}`, name, null, () => void merge(name))),
    ];
  } else if (view === "delete") {
    entries = [
      <div key="title" className="git-group-label text-3 text-11">{translate("git.menu.deleteWhich")}</div>,
      ...(branches?.branches ?? []).map((name) =>
        item(`d:${name}`, name === branches?.current ? `${name} (${translate("git.branch.currentMark")})` : name, deleteReason(name), () => void remove(name)),
      ),
    ];
  } else {
    const base = branches?.rebaseBase;
    entries = [
      item("new", translate("git.menu.new"), reasons.newBranch, () => {
        close();
        onNewBranch();
      }),
      item("merge", translate("git.menu.merge", { current }), reasons.merge, () => setView("merge")),
      item("rebase", base ? translate("git.menu.rebase", { current, base }) : translate("git.menu.rebaseNoBase", { current }), reasons.rebase, rebase),
      item("stash", `${translate("git.menu.stash")} · ${plural("git.group.count", changes)}`, reasons.stash, () => void stash()),
      item("pull", translate("git.menu.pull"), reasons.pull, () => void pull()),
      <div key="s1" className="git-menu-separator" role="separator" />,
      item("pr", translate("git.menu.pullRequest"), reasons.pullRequest, () => undefined),
      <div key="s2" className="git-menu-separator" role="separator" />,
      item("delete", translate("git.menu.delete"), reasons.deleteBranch, () => setView("delete"), true),
    ];
  }

  return (
    <div className="git-split">
      <button
        type="button"
        ref={button}
        className="btn btn-secondary git-sync"
        aria-haspopup="menu"
        aria-expanded={open}
        aria-disabled={running || undefined}
        onClick={() => !running && (open ? close() : setOpen(true))}
      >
        {running && <span className="git-spinner" aria-hidden="true" />}
        {translate("git.menu.button")} ▾
      </button>
      {open && (
        <div key={view} className="git-menu bg-panel border-strong" role="menu" aria-label={translate("git.menu.label")} ref={menu.ref} onKeyDown={menu.onKeyDown}>
          {entries}
        </div>
      )}
    </div>
  );
}
