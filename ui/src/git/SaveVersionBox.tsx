// "Salvar versão": the message, the choice of files, saving them as one commit, publishing and
// discarding everything, from the review screen.
import { useMemo, useRef, useState, type KeyboardEvent } from "react";
import { FieldBlock } from "../base/controls/FieldBlock";
import { Button } from "../base/dialogs/Button";
import { Dialog } from "../base/dialogs/Dialog";
import { useUiState } from "../base/store";
import { translate } from "../base/translate";
import { checkoutPanel, commit, discardAll, inlineCommand, stagePaths, unstagePaths } from "./git_actions";
import { gitSlice } from "./git_slice";
import type { BranchesInfo, GitStatus } from "./git_types";
import { GitDialog, type GitDialogRequest } from "./GitDialogs";
import { unsavedItems } from "./review_groups";
import { activeConflicts, publishReason } from "./sync_action";
import { SuggestMessageButton } from "./SuggestMessageButton";
import { useMenuKeys } from "./useMenuKeys";

export function workingPaths(status: GitStatus | null): string[] {
  return status ? unsavedItems(status).map((item) => item.path) : [];
}

/** The chosen paths that still have changes, or all of them without a choice. */
export function pathsToSave(status: GitStatus | null, choice: string[] | null): string[] {
  const all = workingPaths(status);
  if (choice === null) return all;
  return all.filter((path) => choice.includes(path));
}

export function saveReason(options: { busy: boolean; branches: BranchesInfo | null; conflicts: string[]; all: string[]; paths: string[]; message: string }): string | null {
  if (options.busy) return translate("git.commit.reason.running");
  if (options.branches?.rebaseInProgress) return translate("review.save.reason.rebase");
  if (options.conflicts.length > 0) return translate("git.conflicts.resolveFirst");
  if (options.all.length === 0) return translate("review.save.reason.nothing");
  if (options.paths.length === 0) return translate("review.save.reason.noPath");
  if (options.message.trim() === "") return translate("review.save.reason.noMessage");
  return null;
}

export function publishAction(branches: BranchesInfo | null, busy: boolean): { reason: string | null; command: "git_publish" | "git_push" } {
  const blocked = (reason: string) => ({ reason, command: "git_push" as const });
  if (busy) return blocked(translate("git.commit.reason.running"));
  if (!branches) return blocked(translate("review.publish.reason.loading"));
  if (branches.detached) return blocked(translate("review.publish.reason.detached"));
  if (!branches.upstream) return { reason: publishReason(branches), command: "git_publish" };
  if ((branches.behind ?? 0) > 0) return blocked(translate("review.publish.reason.behind"));
  if ((branches.ahead ?? 0) === 0) return blocked(translate("review.publish.reason.nothing"));
  return { reason: null, command: "git_push" };
}

/** Saves the paths as one commit: other staged paths are unstaged first. Answers the failure text or null. */
export async function saveVersion(root: string, paths: string[], message: string): Promise<string | null> {
  const staged = gitSlice().status?.staged.map((entry) => entry.path) ?? [];
  const others = staged.filter((path) => !paths.includes(path));
  if (others.length > 0 && !(await unstagePaths(root, others))) return gitSlice().error ?? "";
  if (!(await stagePaths(root, paths))) return gitSlice().error ?? "";
  if ((await commit(root, message)) === null) return gitSlice().error ?? "";
  return null;
}

function ChooseFilesDialog({ all, choice, onClose, onChoose }: { all: string[]; choice: string[] | null; onClose: () => void; onChoose: (choice: string[] | null) => void }) {
  const [checked, setChecked] = useState(() => new Set(choice ?? all));
  const cancel = useRef<HTMLButtonElement>(null);
  return (
    <Dialog
      title={translate("review.choose.title")}
      onClose={onClose}
      initialFocus={cancel}
      testId="review-choose-dialog"
      footer={
        <>
          <Button ref={cancel} onClick={onClose}>
            {translate("git.cancel")}
          </Button>
          <Button
            variant="primary"
            onClick={() => {
              onClose();
              const chosen = all.filter((path) => checked.has(path));
              onChoose(chosen.length === all.length ? null : chosen);
            }}
          >
            {translate("review.choose.confirm")}
          </Button>
        </>
      }
    >
      <p>{translate("review.choose.body")}</p>
      <ul className="review-choose-list">
        {all.map((path) => (
          <li key={path}>
            <label>
              <input
                type="checkbox"
                checked={checked.has(path)}
                onChange={() =>
                  setChecked((current) => {
                    const next = new Set(current);
                    if (next.has(path)) next.delete(path);
                    else next.add(path);
                    return next;
                  })
                }
              />{" "}
              <span className="font-mono text-12">{path}</span>
            </label>
          </li>
        ))}
      </ul>
    </Dialog>
  );
}

function WorkLineDialog({ root, branches, busy, onClose }: { root: string; branches: BranchesInfo | null; busy: boolean; onClose: () => void }) {
  const [error, setError] = useState<string | null>(null);
  const others = branches ? branches.branches.filter((name) => name !== branches.current) : [];
  return (
    <Dialog
      title={translate("review.line.title")}
      onClose={onClose}
      testId="review-line-dialog"
      footer={<Button onClick={onClose}>{translate("review.line.close")}</Button>}
    >
      <p>{branches && !branches.detached && branches.current ? translate("review.line.current", { name: branches.current }) : translate("review.publish.reason.detached")}</p>
      {others.length === 0 && <p className="text-3">{translate("review.line.none")}</p>}
      {others.map((name) => (
        <Button
          key={name}
          reason={busy ? translate("git.commit.reason.running") : null}
          onClick={() =>
            void checkoutPanel(root, name).then((ok) => {
              if (!ok) setError(gitSlice().error);
            })
          }
        >
          {translate("review.line.switch", { name })}
        </Button>
      ))}
      {error && (
        <p role="alert" className="text-danger-fg text-12">
          {error}
        </p>
      )}
    </Dialog>
  );
}

export function SaveVersionBox({ root }: { root: string }) {
  const status = useUiState((state) => state.git.status);
  const branches = useUiState((state) => state.git.branches);
  const operation = useUiState((state) => state.git.operation);
  const [message, setMessage] = useState("");
  const [choice, setChoice] = useState<string[] | null>(null);
  const [saving, setSaving] = useState(false);
  const [feedback, setFeedback] = useState<{ ok: boolean; text: string } | null>(null);
  const [menuOpen, setMenuOpen] = useState(false);
  const [dialog, setDialog] = useState<"choose" | "line" | GitDialogRequest | null>(null);
  const menuButton = useRef<HTMLButtonElement>(null);
  const menu = useMenuKeys(menuOpen, () => {
    setMenuOpen(false);
    menuButton.current?.focus();
  });

  const all = useMemo(() => workingPaths(status), [status]);
  const paths = pathsToSave(status, choice);
  const effectiveChoice = choice !== null && paths.length === 0 ? null : choice;
  const savePaths = effectiveChoice === null ? all : paths;
  const busy = saving || operation !== null;
  const conflicts = activeConflicts(status, branches);
  const reason = saveReason({ busy, branches, conflicts, all, paths: savePaths, message });
  const publish = publishAction(branches, operation !== null);
  const nothingToUndo = !status || status.unstaged.length + status.untracked.length === 0;

  const save = async () => {
    if (reason !== null) return;
    setSaving(true);
    setFeedback(null);
    const failure = await saveVersion(root, savePaths, message);
    setSaving(false);
    if (failure !== null) {
      setFeedback({ ok: false, text: translate("review.save.failed", { message: failure }) });
      return;
    }
    setMessage("");
    setChoice(null);
    setFeedback({ ok: true, text: translate("review.save.done") });
  };

  const runPublish = async () => {
    if (publish.reason !== null) return;
    const answer = await inlineCommand(root, "publish", publish.command);
    setFeedback(answer.ok ? { ok: true, text: translate("review.publish.done") } : { ok: false, text: answer.error });
  };

  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.key === "Enter" && (event.ctrlKey || event.metaKey)) {
      event.preventDefault();
      void save();
    }
  };

  const menuEntries = [
    { key: "choose", label: translate("review.menu.choose"), reason: all.length === 0 ? translate("review.save.reason.nothing") : null, run: () => setDialog("choose") },
    { key: "line", label: translate("review.menu.line"), reason: busy ? translate("git.commit.reason.running") : null, run: () => setDialog("line") },
    { key: "publish", label: translate("review.menu.publish"), reason: publish.reason, run: () => void runPublish() },
    {
      key: "discard",
      label: translate("review.menu.discard"),
      reason: busy ? translate("git.commit.reason.running") : nothingToUndo ? translate("git.nothingToUndo") : null,
      run: () =>
        setDialog({
          kind: "discardAll",
          tracked: status?.unstaged.length ?? 0,
          untracked: status?.untracked.length ?? 0,
          confirm: () => void discardAll(root),
        }),
    },
  ];

  return (
    <section className="save-version-box" data-testid="save-version-box" aria-label={translate("review.save.title")}>
      <h2 className="text-12 font-semibold text-strong">{translate("review.save.title")}</h2>
      <FieldBlock>
        <textarea
          className="git-commit-message text-12.5"
          aria-label={translate("review.save.message")}
          placeholder={translate("review.save.placeholder")}
          rows={3}
          value={message}
          onChange={(event) => setMessage(event.target.value)}
          onKeyDown={onKeyDown}
        />
      </FieldBlock>
      <SuggestMessageButton root={root} scope="unsaved" label={translate("review.save.suggest")} title={translate("review.save.suggest.title")} onMessage={setMessage} />
      <p className="text-3 text-11.5">
        {effectiveChoice === null ? (
          translate("review.save.scopeAll")
        ) : (
          <>
            {translate("review.save.scopeSome", { n: savePaths.length, total: all.length })}{" "}
            <button type="button" className="git-link-button" onClick={() => setChoice(null)}>
              {translate("review.save.useAll")}
            </button>
          </>
        )}
      </p>
      <div className="git-commit-row">
        <div className="git-split">
          <Button variant="primary" className="git-split-main" reason={reason} onClick={() => void save()}>
            {translate("review.save.button")}
          </Button>
          <Button
            variant="primary"
            ref={menuButton}
            className="git-split-chevron"
            aria-label={translate("review.menu")}
            aria-haspopup="menu"
            aria-expanded={menuOpen}
            onClick={() => setMenuOpen((open) => !open)}
          >
            ▾
          </Button>
          {menuOpen && (
            <div className="git-menu bg-panel border-strong" role="menu" aria-label={translate("review.menu")} ref={menu.ref} onKeyDown={menu.onKeyDown}>
              {menuEntries.map((entry) => (
                <button
                  key={entry.key}
                  type="button"
                  role="menuitem"
                  className="git-menu-item"
                  aria-disabled={entry.reason !== null || undefined}
                  title={entry.reason ?? undefined}
                  onClick={() => {
                    if (entry.reason !== null) return;
                    setMenuOpen(false);
                    entry.run();
                  }}
                >
                  {entry.label}
                </button>
              ))}
            </div>
          )}
        </div>
      </div>
      {reason !== null && <p className="git-reason text-3 text-11.5">{reason}</p>}
      {feedback && (
        <p className={feedback.ok ? "text-success-fg text-12" : "text-danger-fg text-12"} role={feedback.ok ? "status" : "alert"}>
          {feedback.text}
        </p>
      )}
      {dialog === "choose" && <ChooseFilesDialog all={all} choice={effectiveChoice} onClose={() => setDialog(null)} onChoose={setChoice} />}
      {dialog === "line" && <WorkLineDialog root={root} branches={branches} busy={busy} onClose={() => setDialog(null)} />}
      {dialog !== null && typeof dialog === "object" && <GitDialog request={dialog} close={() => setDialog(null)} />}
    </section>
  );
}
