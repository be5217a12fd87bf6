// Tells the backend which files of this window hold unsaved changes, so that closing the window
// or restarting for an update asks first and can name them. Sent whenever the set changes
// (failures are dropped: the close then simply does not ask).
import { useEffect, useRef } from "react";
import { invokeCommand } from "../base/adapter";
import { useUiState } from "../base/store";

/** The most paths one report names; the backend refuses a longer list. */
export const UNSAVED_REPORT_LIMIT = 1000;

export function useUnsavedReport(): void {
  const dirty = useUiState((state) => state.editor.dirty);
  const told = useRef<string[]>([]);
  useEffect(() => {
    const paths = [...dirty].slice(0, UNSAVED_REPORT_LIMIT);
    if (paths.length === told.current.length && paths.every((path, index) => path === told.current[index])) return;
    told.current = paths;
    invokeCommand("app_set_unsaved_files", { unsaved: paths.length > 0, paths }).catch(() => undefined);
  }, [dirty]);
}
