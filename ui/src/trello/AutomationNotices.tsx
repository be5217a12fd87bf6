// The automation's banner: the reconnect notice, or one warning per list the active card could
// not be moved to, each offering to move it now.
import { useState } from "react";
import { Button } from "../base/dialogs/Button";
import { Callout } from "../base/dialogs/Callout";
import { useUiState } from "../base/store";
import { translate } from "../base/translate";
import { dismissAutomationWarning, listLabel, retryAutomationMove } from "./automation_actions";
import type { AutomationWarning as Warning } from "./trello_state";
import { warningText } from "./trello_errors";
import { TrelloReconnectNotice } from "./TrelloReconnectNotice";

export function AutomationWarning({ warning }: { warning: Warning }) {
  const [busy, setBusy] = useState(false);
  useUiState((state) => state.trello.board);
  const retry = async () => {
    setBusy(true);
    await retryAutomationMove(warning);
    setBusy(false);
  };
  return (
    <Callout
      variant="warning"
      role="alert"
      testId="trello-automation-warning"
      title={translate("trello.automation.warning.title", { list: listLabel(warning.listId, warning.listName) })}
      body={warningText(warning.error)}
      actions={
        <>
          <Button variant="primary" aria-busy={busy || undefined} disabled={busy} onClick={() => void retry()}>
            {translate("trello.automation.warning.moveNow")}
          </Button>
          <Button onClick={() => dismissAutomationWarning(warning.listId)}>{translate("trello.automation.warning.dismiss")}</Button>
        </>
      }
    />
  );
}

export function AutomationNotices() {
  const project = useUiState((state) => state.project.current?.path ?? null);
  const warnings = useUiState((state) => state.trelloAutomation.warnings);
  const writePermission = useUiState((state) => state.trelloAutomation.writePermissionRequired);
  if (!project) return null;
  const mine = warnings.filter((warning) => warning.project === project);
  if (!writePermission && mine.length === 0) return null;
  return (
    <div data-testid="trello-automation-notices" className="trello-automation-notices">
      {writePermission ? <TrelloReconnectNotice /> : mine.map((warning) => <AutomationWarning key={warning.listId} warning={warning} />)}
    </div>
  );
}
