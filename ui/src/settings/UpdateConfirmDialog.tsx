// "Atualizar com processos ativos?": lists what the restart would end (runs, sessions and every
// window's unsaved files) and, when confirmed, cancels the processes and installs.
import { useRef } from "react";
import { Button } from "../base/dialogs/Button";
import { Dialog } from "../base/dialogs/Dialog";
import { useUiState } from "../base/store";
import { translate } from "../base/translate";
import { cancelUpdateConfirm, confirmLine, confirmUpdateInstall, type ActiveProcess } from "./update_flow";

export function UpdateConfirmDialog() {
  const update = useUiState((state) => state.update);
  const cancelRef = useRef<HTMLButtonElement>(null);
  if (update.confirm === null) return null;
  const entries = update.confirm as ActiveProcess[];
  const busy = update.confirming ? translate("update.confirm.going") : null;
  return (
    <Dialog
      title={translate("update.confirm.title")}
      onClose={cancelUpdateConfirm}
      allowEscape={!update.confirming}
      initialFocus={cancelRef}
      testId="update-confirm-dialog"
      kind="update-confirm"
      footer={
        <>
          <Button ref={cancelRef} reason={busy} onClick={cancelUpdateConfirm}>
            {translate("update.confirm.cancel")}
          </Button>
          <Button variant="primary" reason={busy} onClick={() => void confirmUpdateInstall()} data-testid="update-confirm-go">
            {busy ?? translate("update.confirm.go")}
          </Button>
        </>
      }
    >
      <p className="text-13">{translate("update.confirm.text")}</p>
      <h3 className="text-12 font-semibold">{translate("update.confirm.list")}</h3>
      <ul className="text-12" data-testid="update-confirm-list">
        {entries.map((entry, index) => (
          <li key={`${entry.kind}:${entry.label}:${index}`}>{confirmLine(entry)}</li>
        ))}
      </ul>
      {update.confirmError && (
        <p role="alert" className="text-12 text-danger-fg" data-testid="update-confirm-error">
          {update.confirmError}
        </p>
      )}
    </Dialog>
  );
}
