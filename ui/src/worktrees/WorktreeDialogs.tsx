// The confirmations of the worktree views: discard one worktree, commit pending files and
// integrate, clean up the integrated ones. "Cancelar" takes the focus first in each.
import { useRef, type ReactNode } from "react";
import { Button } from "../base/dialogs/Button";
import { Dialog } from "../base/dialogs/Dialog";
import { plural, translate } from "../base/translate";
import { discardTexts } from "./worktree_rules";

function Confirm({
  kind,
  titleId,
  title,
  cancelLabel,
  confirmLabel,
  danger,
  onConfirm,
  onCancel,
  children,
}: {
  kind: string;
  titleId: string;
  title: string;
  cancelLabel: string;
  confirmLabel: string;
  danger?: boolean;
  onConfirm: () => void;
  onCancel: () => void;
  children: ReactNode;
}) {
  const cancel = useRef<HTMLButtonElement>(null);
  return (
    <Dialog
      title={<span data-testid={titleId}>{title}</span>}
      kind={kind}
      onClose={onCancel}
      initialFocus={cancel}
      footer={
        <>
          <Button ref={cancel} onClick={onCancel}>
            {cancelLabel}
          </Button>
          <Button variant={danger ? "danger-outline" : "primary"} onClick={onConfirm}>
            {confirmLabel}
          </Button>
        </>
      }
    >
      {children}
    </Dialog>
  );
}

export interface DiscardCounts {
  commitsAhead: number;
  dirtyFiles: number;
  /** The counts could not be read afresh: the loss warning shows whatever they say. */
  unsure: boolean;
}

export function DiscardWorktreeDialog(props: { branch: string; counts: DiscardCounts; onConfirm: () => void; onCancel: () => void }) {
  const texts = discardTexts(props.counts.commitsAhead, props.counts.dirtyFiles);
  return (
    <Confirm
      kind="worktree-discard"
      titleId="worktree-discard-title"
      title={translate("worktree.discard.title")}
      cancelLabel={translate("worktree.discard.cancel")}
      confirmLabel={translate("worktree.discard.confirm")}
      danger
      onConfirm={props.onConfirm}
      onCancel={props.onCancel}
    >
      <p className="font-mono text-12">{translate("worktree.discard.branch", { branch: props.branch })}</p>
      <ul className="text-12" data-testid="worktree-discard-counts">
        <li>{texts.commits}</li>
        <li>{texts.dirty}</li>
      </ul>
      {(texts.loss || props.counts.unsure) && (
        <p role="alert" className="text-12 build-warning" data-testid="worktree-discard-loss">
          {translate("worktree.discard.loss")}
        </p>
      )}
    </Confirm>
  );
}

export function IntegrateWorktreeDialog(props: { paths: string[]; message: string; onConfirm: () => void; onCancel: () => void }) {
  return (
    <Confirm
      kind="worktree-integrate"
      titleId="worktree-integrate-title"
      title={translate("worktree.integrate.title")}
      cancelLabel={translate("worktree.integrate.cancel")}
      confirmLabel={translate("worktree.integrate.confirm")}
      onConfirm={props.onConfirm}
      onCancel={props.onCancel}
    >
      <p className="text-12 font-semibold">{translate("worktree.integrate.files")}</p>
      <ul className="worktree-path-list font-mono text-12" aria-label={translate("worktree.integrate.files")} data-testid="worktree-integrate-files">
        {props.paths.map((path) => (
          <li key={path}>{path}</li>
        ))}
      </ul>
      <p className="text-12">{translate("worktree.integrate.message", { message: props.message })}</p>
    </Confirm>
  );
}

export function CleanupWorktreesDialog(props: { branches: string[]; onConfirm: () => void; onCancel: () => void }) {
  return (
    <Confirm
      kind="worktree-cleanup"
      titleId="worktree-cleanup-title"
      title={translate("worktree.cleanup.title")}
      cancelLabel={translate("worktree.cleanup.cancel")}
      confirmLabel={translate("worktree.cleanup.confirm")}
      danger
      onConfirm={props.onConfirm}
      onCancel={props.onCancel}
    >
      <p className="text-12">{plural("worktree.cleanup.text", props.branches.length)}</p>
      <ul className="worktree-path-list font-mono text-12" aria-label={translate("worktree.cleanup.list")}>
        {props.branches.map((branch) => (
          <li key={branch}>{branch}</li>
        ))}
      </ul>
    </Confirm>
  );
}

/** The result of the last integration, with the conflicting paths after an aborted merge. */
export function IntegrateOutcome({ text, conflicts }: { text: string; conflicts: string[] }) {
  return (
    <div role="status" className="text-12 worktree-result" data-testid="worktree-integrate-result">
      <p>{text}</p>
      {conflicts.length > 0 && (
        <>
          <p className="font-semibold">{translate("worktree.integrate.conflicts")}</p>
          <ul className="worktree-path-list font-mono" aria-label={translate("worktree.integrate.conflicts")}>
            {conflicts.map((path) => (
              <li key={path}>{path}</li>
            ))}
          </ul>
        </>
      )}
    </div>
  );
}
