// Asks before stopping a run; confirming stops it.
import { useRef } from "react";
import { Button } from "../base/dialogs/Button";
import { Dialog } from "../base/dialogs/Dialog";
import { translate } from "../base/translate";
import { cancelRun } from "./run_actions";

export function CancelRunDialog({ onClose }: { onClose(): void }) {
  const confirm = useRef<HTMLButtonElement>(null);
  return (
    <Dialog
      title={translate("run.cancel.title")}
      onClose={onClose}
      initialFocus={confirm}
      kind="cancel-run"
      footer={
        <>
          <Button onClick={onClose}>{translate("run.cancel.back")}</Button>
          <Button
            ref={confirm}
            variant="danger-outline"
            onClick={() => {
              onClose();
              void cancelRun();
            }}
          >
            {translate("run.cancel.confirm")}
          </Button>
        </>
      }
    >
      <p className="text-13">{translate("run.cancel.text")}</p>
    </Dialog>
  );
}
