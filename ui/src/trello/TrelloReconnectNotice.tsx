// Asks the user to connect Trello again when the token cannot write.
import { Button } from "../base/dialogs/Button";
import { Callout } from "../base/dialogs/Callout";
import { useUiState } from "../base/store";
import { translate } from "../base/translate";
import { authorizeTrello } from "./connection_actions";
import { TokenForm } from "./TokenForm";

export function TrelloReconnectNotice() {
  const required = useUiState((state) => state.trelloAutomation.writePermissionRequired);
  const tokenInput = useUiState((state) => state.trello.tokenInput);
  if (!required) return null;
  return (
    <Callout
      variant="warning"
      role="alert"
      testId="trello-reconnect"
      title={translate("trello.reconnect.message")}
      body={tokenInput ? <TokenForm showHint={false} /> : undefined}
      actions={<Button onClick={() => void authorizeTrello()}>{translate("trello.reconnect.action")}</Button>}
    />
  );
}
