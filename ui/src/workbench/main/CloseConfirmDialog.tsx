// The close confirmation: when the backend holds a window's close because conversations or runs
// are still going or files hold unsaved changes, it lists them and lets the user cancel or
// close anyway.
import { useEffect, useRef, useState } from "react";
import { errorText, invokeCommand, listenOwnWindow, subscribeUntilTeardown } from "../../base/adapter";
import { useUiState } from "../../base/store";
import { translate } from "../../base/translate";
import { UnsavedFileList } from "../../workspace/UnsavedFileList";
import { Button } from "../../base/dialogs/Button";
import { Dialog } from "../../base/dialogs/Dialog";

export interface ActiveProcess {
  kind: string;
  label: string;
}

interface CloseState {
  active: ActiveProcess[];
  unsaved: boolean;
  closing: boolean;
  error: string | null;
}

/** The records of a close request; anything but a list counts as an empty list. */
export function activeProcessesOf(payload: unknown): ActiveProcess[] {
  const active = (payload as { active?: unknown } | null)?.active;
  if (!Array.isArray(active)) return [];
  return active.map((record) => ({
    kind: String((record as ActiveProcess | null)?.kind ?? ""),
    label: String((record as ActiveProcess | null)?.label ?? ""),
  }));
}

/** The kind as the user reads it: "run" → "execução", "sessão" → "sessão", others unchanged. */
export function kindName(kind: string): string {
  if (kind === "run") return translate("close.kind.run");
  if (kind === "sessão") return translate("close.kind.session");
  return kind;
}

export function CloseConfirmDialog() {
  const [state, setState] = useState<CloseState | null>(null);
  const dirty = useUiState((store) => store.editor.dirty);
  const cancelRef = useRef<HTMLButtonElement>(null);

  useEffect(
    () =>
      subscribeUntilTeardown(() =>
        listenOwnWindow("app://close-requested", (payload) =>
          setState({
            active: activeProcessesOf(payload),
            unsaved: (payload as { unsaved?: unknown } | null)?.unsaved === true,
            closing: false,
            error: null,
          }),
        ),
      ),
    [],
  );

  if (!state) return null;

  const cancel = () => {
    invokeCommand("app_close_cancel").catch(() => undefined);
    setState(null);
  };

  const confirm = async () => {
    setState((current) => current && { ...current, closing: true, error: null });
    try {
      await invokeCommand("app_close_confirm");
    } catch (error) {
      setState((current) => current && { ...current, closing: false, error: errorText(error) });
    }
  };

  return (
    <Dialog
      title={translate(state.active.length === 0 && state.unsaved ? "close.unsaved.title" : "close.title")}
      onClose={cancel}
      initialFocus={cancelRef}
      allowEscape={!state.closing}
      testId="close-confirm-dialog"
      footer={
        <>
          <Button ref={cancelRef} variant="secondary" disabled={state.closing} onClick={cancel}>
            {translate("close.cancel")}
          </Button>
          <Button variant="danger-outline" disabled={state.closing} onClick={confirm}>
            {state.closing ? translate("close.closing") : translate("close.confirm")}
          </Button>
        </>
      }
    >
      {(state.active.length > 0 || !state.unsaved) && (
        <>
          <p className="text-2">{translate("close.text")}</p>
          <ul className="close-list font-mono text-12" aria-label={translate("close.active")}>
            {state.active.map((record, index) => (
              <li key={index} data-kind={record.kind}>
                {`${kindName(record.kind)}: ${record.label}`}
              </li>
            ))}
          </ul>
        </>
      )}
      {state.unsaved && dirty.size > 0 && (
        <>
          <p className="text-2">{translate("editor.unsaved.closeWindow")}</p>
          <UnsavedFileList files={[...dirty]} />
        </>
      )}
      {state.error !== null && (
        <p role="alert" className="text-danger-fg">
          {translate("close.error", { message: state.error })}
        </p>
      )}
    </Dialog>
  );
}
