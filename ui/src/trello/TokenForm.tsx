// The form where the user pastes the token Trello showed after the authorisation. The field is
// emptied on submit; the token goes straight to the backend.
import { useId, useState, type FormEvent } from "react";
import { Button } from "../shell/dialogs/Button";
import { useUiState } from "../shell/store";
import { translate } from "../shell/translate";
import { connectTrello } from "./connection_actions";

export function TokenForm({ showHint = true }: { showHint?: boolean }) {
  const fieldId = useId();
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
      <label htmlFor={fieldId} className="text-12 font-medium">
        {translate("trello.token.label")}
      </label>
      <div className="trello-inline-form">
        <input
          id={fieldId}
          type="password"
          className="trello-input"
          autoComplete="off"
          spellCheck={false}
          placeholder={translate("trello.token.placeholder")}
          value={token}
          onChange={(event) => setToken(event.target.value)}
        />
        <Button type="submit" variant="primary" disabled={token.trim() === "" || connecting}>
          {translate("trello.token.submit")}
        </Button>
      </div>
    </form>
  );
}
