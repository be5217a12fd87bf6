// The question before unsaved changes are dropped: the files listed, "Cancelar" focused first.
import { useRef } from "react";
import { Button } from "../base/dialogs/Button";
import { Dialog } from "../base/dialogs/Dialog";
import { translate } from "../base/translate";
import { UnsavedFileList } from "./UnsavedFileList";
import { useDiscardQuestion } from "./unsaved_prompt";

export function UnsavedChangesDialog() {
  const question = useDiscardQuestion();
  const cancel = useRef<HTMLButtonElement>(null);
  if (!question) return null;
  return (
    <Dialog
      title={translate("editor.unsaved.title")}
      onClose={() => question.answer(false)}
      initialFocus={cancel}
      kind="unsaved-changes"
      footer={
        <>
          <Button ref={cancel} data-action="cancel" onClick={() => question.answer(false)}>
            {translate("editor.unsaved.cancel")}
          </Button>
          <Button variant="danger-outline" data-action="discard" onClick={() => question.answer(true)}>
            {translate("editor.unsaved.discard")}
          </Button>
        </>
      }
    >
      <p className="text-2">{translate(`editor.unsaved.${question.reason}`)}</p>
      <UnsavedFileList files={question.files} />
    </Dialog>
  );
}
