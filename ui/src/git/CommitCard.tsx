// The commit card: the message box, the split commit button with its menu (commit and push,
// commit and sync, amend), the count of files the commit includes and the amend confirmation.
import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { Button } from "../base/dialogs/Button";
import { Dialog } from "../base/dialogs/Dialog";
import { plural, translate } from "../base/translate";
import { amend, commit, commitAndFollowUp } from "./git_actions";
import { commitButtonText, commitFileCount, commitMenuReasons, type CommitContext } from "./commit_reasons";
import { SuggestMessageButton } from "./SuggestMessageButton";
import { useMenuKeys } from "./useMenuKeys";

export interface CommitCardProps extends CommitContext {
  root: string;
  onMessage: (message: string) => void;
  /** Opens the amend confirmation through the tab's one dialog slot. */
  requestDialog: (dialog: { kind: "amend"; upstream: string; confirm: () => void; cancel: () => void }) => void;
}

export function CommitCard(props: CommitCardProps) {
  const { root, message, status, branches, log, busy, conflicts, onMessage } = props;
  const reasons = commitMenuReasons(props);
  const concludesMerge = !!branches?.mergeInProgress && !branches.rebaseInProgress && conflicts.length === 0;
  const mergeMessage = concludesMerge ? branches?.mergeMessage ?? "" : "";
  const filledFor = useRef<string | null>(null);
  useEffect(() => {
    if (mergeMessage.trim() !== "" && message === "" && filledFor.current !== mergeMessage) {
      filledFor.current = mergeMessage;
      onMessage(mergeMessage);
    }
  }, [mergeMessage, message, onMessage]);

  const [menuOpen, setMenuOpen] = useState(false);
  const chevron = useRef<HTMLButtonElement>(null);
  const count = commitFileCount(status);

  const runCommit = async () => {
    if (reasons.commit !== null) return;
    if ((await commit(root, message)) !== null) onMessage("");
  };
  const runFollowUp = async (kind: "commitAndPush" | "commitAndSync") => {
    const { committed } = await commitAndFollowUp(root, kind, message);
    if (committed) onMessage("");
  };
  const runAmend = async (allowPublished: boolean) => {
    const text = message;
    const answer = await amend(root, text, allowPublished);
    if (answer.kind === "amended") onMessage("");
    if (answer.kind === "published") {
      props.requestDialog({
        kind: "amend",
        upstream: answer.upstream,
        confirm: () => void runAmend(true),
        cancel: () => chevron.current?.focus(),
      });
    }
  };

  const entries = [
    { key: "commit", label: translate("git.commit.menu.commit"), shortcut: "Ctrl+Enter", reason: reasons.commit, run: runCommit },
    { key: "push", label: translate("git.commit.menu.push"), reason: reasons.push, run: () => runFollowUp("commitAndPush") },
    { key: "sync", label: translate("git.commit.menu.sync"), reason: reasons.sync, run: () => runFollowUp("commitAndSync") },
    { key: "amend", label: translate("git.commit.menu.amend"), reason: reasons.amend, run: () => runAmend(false), separated: true },
  ];
  const closeMenu = (focus: boolean) => {
    setMenuOpen(false);
    if (focus) chevron.current?.focus();
  };
  const menu = useMenuKeys(menuOpen, () => closeMenu(true));
  useEffect(() => {
    if (busy) setMenuOpen(false);
  }, [busy]);

  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.key === "Enter" && (event.ctrlKey || event.metaKey)) {
      event.preventDefault();
      void runCommit();
    }
  };

  return (
    <div className="git-commit-card" data-testid="git-commit-card">
      <textarea
        className="git-commit-message text-12.5"
        aria-label={translate("git.commit.message")}
        placeholder={translate("git.commit.placeholder")}
        rows={Math.max(3, message.split("\n").length)}
        value={message}
        onChange={(event) => onMessage(event.target.value)}
        onKeyDown={onKeyDown}
      />
      <div className="git-commit-row">
        <div className="git-split">
          <Button variant="primary" className="git-split-main" reason={reasons.commit} onClick={() => void runCommit()}>
            {commitButtonText(branches, log, concludesMerge)}
          </Button>
          <Button
            variant="primary"
            ref={chevron}
            className="git-split-chevron"
            aria-label={translate("git.commit.more")}
            aria-haspopup="menu"
            aria-expanded={menuOpen}
            reason={busy ? translate("git.commit.reason.running") : null}
            onClick={() => setMenuOpen((open) => !open)}
          >
            ▾
          </Button>
          {menuOpen && (
            <div className="git-menu bg-panel border-strong" role="menu" aria-label={translate("git.commit.more")} ref={menu.ref} onKeyDown={menu.onKeyDown}>
              {entries.map((entry) => (
                <div key={entry.key}>
                  {entry.separated && <div className="git-menu-separator" role="separator" />}
                  <button
                    type="button"
                    role="menuitem"
                    className="git-menu-item"
                    aria-disabled={entry.reason !== null || undefined}
                    title={entry.reason ?? undefined}
                    onClick={() => {
                      if (entry.reason !== null) return;
                      closeMenu(false);
                      void entry.run();
                    }}
                  >
                    <span>{entry.label}</span>
                    {entry.shortcut && <span className="text-3 text-11.5">{entry.shortcut}</span>}
                  </button>
                </div>
              ))}
            </div>
          )}
        </div>
        {count > 0 && <span className="text-3 text-11.5" data-testid="git-commit-count">{plural("git.commit.count", count)}</span>}
      </div>
      {reasons.commit !== null && message.trim() !== "" && <p className="git-reason text-3 text-11.5">{reasons.commit}</p>}
      <SuggestMessageButton root={root} scope="staged" label={translate("git.commit.suggest")} title={translate("git.commit.suggest.title")} onMessage={onMessage} />
    </div>
  );
}

export function AmendConfirmDialog({ upstream, onConfirm, onCancel }: { upstream: string; onConfirm: () => void; onCancel: () => void }) {
  const cancel = useRef<HTMLButtonElement>(null);
  return (
    <Dialog
      title={translate("git.amend.title")}
      onClose={onCancel}
      initialFocus={cancel}
      kind="amend"
      footer={
        <>
          <Button ref={cancel} onClick={onCancel}>
            {translate("git.cancel")}
          </Button>
          <Button variant="danger-outline" onClick={onConfirm}>
            {translate("git.amend.confirm")}
          </Button>
        </>
      }
    >
      <p>{translate("git.amend.body", { upstream })}</p>
    </Dialog>
  );
}
