// The choice to run the next build, or start the next conversation, in a separate copy of the
// project; unavailable, with the reason, without a project or when worktrees cannot be made. The
// reason arrives after the first paint, so it shares the switch's line (shortened, whole in its
// tooltip) rather than adding one: the form around the option keeps its place when it comes.
import { useId } from "react";
import { uiStore, useUiState } from "../base/store";
import type { StoreState } from "../base/store_state";
import { translate } from "../base/translate";
import { worktreeUnavailableReason } from "./worktree_rules";

type Flag = "runInWorktree" | "sessionInWorktree";

export function SeparateCopyOption({ flag, testId, asSwitch = false }: { flag: Flag; testId: string; asSwitch?: boolean }) {
  const id = useId();
  const on = useUiState((state) => state.ui[flag]);
  const hasProject = useUiState((state) => state.project.current !== null);
  const reason = useUiState(worktreeUnavailableReason);
  const disabled = !hasProject || reason !== null;
  const label = translate("glossary.worktree");
  return (
    <div className="separate-copy-option text-12">
      <input
        id={id}
        type="checkbox"
        role={asSwitch ? "switch" : undefined}
        data-testid={testId}
        checked={on && reason === null}
        disabled={disabled}
        onChange={(event) => uiStore.setSlice("ui", { [flag]: event.target.checked } as Partial<StoreState["ui"]>)}
      />
      <label htmlFor={id} title={label}>
        {label}
      </label>
      {reason && (
        <p className="text-11 text-3" role="note" title={reason}>
          {reason}
        </p>
      )}
    </div>
  );
}
