// Tells the backend whether this window holds files with unsaved changes, so that closing the
// window asks first. Sent whenever the answer changes (failures are dropped: the close then
// simply does not ask).
import { useEffect, useRef } from "react";
import { invokeCommand } from "../shell/adapter";
import { useUiState } from "../shell/store";

export function useUnsavedReport(): void {
  const unsaved = useUiState((state) => state.editor.dirty.size > 0);
  const told = useRef(false);
  useEffect(() => {
    if (told.current === unsaved) return;
    told.current = unsaved;
    invokeCommand("app_set_unsaved_files", { unsaved }).catch(() => undefined);
  }, [unsaved]);
}
