// Confirms a delete: what goes, that folders go with their content, that nothing goes to a
// trash, and how many open files lose unsaved changes.
import { useRef } from "react";
import { Button } from "../base/dialogs/Button";
import { Dialog } from "../base/dialogs/Dialog";
import { translate } from "../base/translate";

export interface DeleteEntryDialogProps {
  name: string;
  folder: boolean;
  dirtyCount: number;
  onCancel: () => void;
  onConfirm: () => void;
}

export function DeleteEntryDialog({ name, folder, dirtyCount, onCancel, onConfirm }: DeleteEntryDialogProps) {
  const cancel = useRef<HTMLButtonElement>(null);
  return (
    <Dialog
      title={translate("files.delete.title", { name })}
      onClose={onCancel}
      initialFocus={cancel}
      kind="delete-entry"
      footer={
        <>
          <Button ref={cancel} data-action="cancel" onClick={onCancel}>
            {translate("files.delete.cancel")}
          </Button>
          <Button variant="danger-outline" data-action="confirm" onClick={onConfirm}>
            {translate("files.delete.confirm")}
          </Button>
        </>
      }
    >
      <p className="text-2">{translate("files.delete.message", { name })}</p>
      {folder && (
        <p className="text-warning-fg" data-warning="folder">
          {translate("files.delete.folderWarning")}
        </p>
      )}
      <p className="text-warning-fg" data-warning="irreversible">
        {translate("files.delete.irreversible")}
      </p>
      {dirtyCount > 0 && (
        <p className="text-danger-fg" data-warning="dirty">
          {translate("files.delete.dirty", { n: dirtyCount })}
        </p>
      )}
    </Dialog>
  );
}
