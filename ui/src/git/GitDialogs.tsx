// The dialogs of the git views: discard, stash before switching or pulling, amend confirmation.
// Each closes before its confirmation runs.
import { useRef } from "react";
import { Button } from "../shell/dialogs/Button";
import { Dialog } from "../shell/dialogs/Dialog";
import { plural, translate } from "../shell/translate";
import { AmendConfirmDialog } from "./CommitCard";

export type GitDialogRequest =
  | { kind: "discardOne"; path: string; untracked: boolean; confirm: () => void }
  | { kind: "discardAll"; tracked: number; untracked: number; confirm: () => void }
  | { kind: "switch"; target: string; confirm: () => void }
  | { kind: "pull"; confirm: () => void }
  | { kind: "amend"; upstream: string; confirm: () => void; cancel: () => void };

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
  body: string;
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
      <p>{body}</p>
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
