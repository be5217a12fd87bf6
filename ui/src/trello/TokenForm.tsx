// The form where the user pastes the token Trello showed after the authorisation. The field is
// emptied on submit; the token goes straight to the backend.
import { useState, type FormEvent } from "react";
import { useUiState } from "../base/store";
import { translate } from "../base/translate";
import { connectTrello } from "./connection_actions";
import { SecretFieldRow } from "./SecretFieldRow";

export function TokenForm({ showHint = true }: { showHint?: boolean }) {
  const [token, setToken] = useState("");
  const connecting = useUiState((state) => state.trello.connecting);
  const submit = (event: FormEvent) => {
    event.preventDefault();
    const typed = token;
    setToken("");
    void connectTrello(typed);
  };
  return (
    <form className="trello-token-form" onSubmit={submit} data-testid="trello-token-form">
      {showHint && <p className="text-12 text-2">{translate("trello.token.hint")}</p>}
      <SecretFieldRow
        label={translate("trello.token.label")}
        placeholder={translate("trello.token.placeholder")}
        value={token}
        onChange={setToken}
        submitLabel={translate("trello.token.submit")}
        busy={connecting}
      />
    </form>
  );
}
