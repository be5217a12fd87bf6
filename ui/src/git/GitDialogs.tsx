// The dialogs of the git views: discard, stash before switching or pulling, amend confirmation.
// Each closes before its confirmation runs.
import { useRef, type ReactNode } from "react";
import { Button } from "../base/dialogs/Button";
import { Dialog } from "../base/dialogs/Dialog";
import { plural, translate } from "../base/translate";
import { AmendConfirmDialog } from "./CommitCard";

export type GitDialogRequest =
  | { kind: "discardOne"; path: string; untracked: boolean; confirm: () => void }
  | { kind: "discardAll"; tracked: number; untracked: number; confirm: () => void }
  | { kind: "switch"; target: string; confirm: () => void }
  | { kind: "pull"; confirm: () => void }
  | { kind: "amend"; upstream: string; confirm: () => void; cancel: () => void }
  | { kind: "merge"; source: string; current: string; count: number; confirm: () => void }
  | { kind: "rebase"; current: string; base: string; count: number | null; confirm: () => void }
  | { kind: "delete"; branch: string; unintegrated: number; remote: string | null; confirm: () => void };

function ConfirmDialog({
  title,
  body,
  confirmLabel,
  danger,
  onConfirm,
  onCancel,
  kind,
}: {
  title: string;
  body: ReactNode;
  confirmLabel: string;
  danger?: boolean;
  onConfirm: () => void;
  onCancel: () => void;
  kind: string;
}) {
  const cancel = useRef<HTMLButtonElement>(null);
  return (
    <Dialog
      title={title}
      onClose={onCancel}
      initialFocus={cancel}
      kind={kind}
      footer={
        <>
          <Button ref={cancel} onClick={onCancel}>
            {translate("git.cancel")}
          </Button>
          <Button variant={danger ? "danger-outline" : "primary"} onClick={onConfirm}>
            {confirmLabel}
          </Button>
        </>
      }
    >
      {typeof body === "string" ? <p>{body}</p> : body}
    </Dialog>
  );
}

export function discardAllBody(tracked: number, untracked: number): string {
  const parts = [];
  if (tracked > 0) parts.push(plural("git.discard.all.tracked", tracked));
  if (untracked > 0) parts.push(plural("git.discard.all.untracked", untracked));
  if (parts.length < 2) return `${parts[0] ?? ""}.`;
  return translate("git.discard.all.body", { tracked: parts[0], untracked: parts[1] });
}

export function GitDialog({ request, close }: { request: GitDialogRequest; close: () => void }) {
  const confirm = () => {
    close();
    request.confirm();
  };
  switch (request.kind) {
    case "discardOne":
      return (
        <ConfirmDialog
          kind="discard"
          title={translate("git.discard.one.title")}
          body={translate(request.untracked ? "git.discard.one.untracked" : "git.discard.one.tracked", { path: request.path })}
          confirmLabel={translate("git.discard.one.confirm")}
          danger
          onConfirm={confirm}
          onCancel={close}
        />
      );
    case "discardAll":
      return (
        <ConfirmDialog
          kind="discard"
          title={translate("git.discard.all.title")}
          body={discardAllBody(request.tracked, request.untracked)}
          confirmLabel={translate("git.discard.all.confirm")}
          danger
          onConfirm={confirm}
          onCancel={close}
        />
      );
    case "switch":
      return (
        <ConfirmDialog
          kind="stash-switch"
          title={translate("git.stash.switch.title")}
          body={translate("git.stash.switch.body", { branch: request.target })}
          confirmLabel={translate("git.stash.switch.confirm")}
          onConfirm={confirm}
          onCancel={close}
        />
      );
    case "pull":
      return (
        <ConfirmDialog
          kind="stash-pull"
          title={translate("git.stash.pull.title")}
          body={translate("git.stash.pull.body")}
          confirmLabel={translate("git.stash.pull.confirm")}
          onConfirm={confirm}
          onCancel={close}
        />
      );
    case "merge":
      return (
        <ConfirmDialog
          kind="merge"
          title={translate("git.dialog.merge.title", { source: request.source, current: request.current })}
          body={plural("git.dialog.merge.body", request.count, { source: request.source, current: request.current })}
          confirmLabel={translate("git.dialog.merge.confirm")}
          onConfirm={confirm}
          onCancel={close}
        />
      );
    case "rebase": {
      const names = { current: request.current, base: request.base };
      return (
        <ConfirmDialog
          kind="rebase"
          title={translate("git.dialog.rebase.title", names)}
          body={
            <>
              <p>{request.count === null ? translate("git.dialog.rebase.bodyNoCount", names) : plural("git.dialog.rebase.body", request.count, names)}</p>
              <p className="text-3">{translate("git.dialog.rebase.note")}</p>
            </>
          }
          confirmLabel={translate("git.dialog.rebase.confirm")}
          onConfirm={confirm}
          onCancel={close}
        />
      );
    }
    case "delete": {
      const lost = request.unintegrated > 0;
      return (
        <ConfirmDialog
          kind="delete-branch"
          title={translate("git.dialog.delete.title", { branch: request.branch })}
          body={
            <>
              <p>
                {request.remote === null
                  ? translate("git.dialog.delete.local", { branch: request.branch })
                  : translate("git.dialog.delete.remote", { branch: request.branch, remote: request.remote })}
              </p>
              {lost && <p className="text-danger-fg">{plural("git.dialog.delete.lost", request.unintegrated, { branch: request.branch })}</p>}
            </>
          }
          confirmLabel={translate(lost ? "git.dialog.delete.confirmLost" : "git.dialog.delete.confirm")}
          danger={lost}
          onConfirm={confirm}
          onCancel={close}
        />
      );
    }
    case "amend":
      return (
        <AmendConfirmDialog
          upstream={request.upstream}
          onConfirm={confirm}
          onCancel={() => {
            close();
            request.cancel();
          }}
        />
      );
  }
}
