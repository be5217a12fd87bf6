// The settings section "Integrações": the Trello API key and the account connection.
import { useEffect, useState, type FormEvent } from "react";
import { SectionHeader } from "../base/controls/settings_controls";
import { Button } from "../base/dialogs/Button";
import { Callout } from "../base/dialogs/Callout";
import { useUiState } from "../base/store";
import { translate } from "../base/translate";
import { authorizeTrello, copyTrelloApiKey, disconnectTrello, refreshTrelloStatus, saveTrelloApiKey } from "./connection_actions";
import { SecretFieldRow } from "./SecretFieldRow";
import { TokenForm } from "./TokenForm";
import { otherErrorText } from "./trello_errors";
import { TrelloReconnectNotice } from "./TrelloReconnectNotice";

export function TrelloApiKeyCard() {
  const hasApiKey = useUiState((state) => state.trello.hasApiKey);
  const masked = useUiState((state) => state.trello.apiKeyMasked);
  const error = useUiState((state) => state.trello.error);
  const [changing, setChanging] = useState(false);
  const [key, setKey] = useState("");
  const [saving, setSaving] = useState(false);
  const [status, setStatus] = useState<string | null>(null);

  const save = async (event: FormEvent) => {
    event.preventDefault();
    if (key.trim() === "" || saving) return;
    setSaving(true);
    const typed = key;
    const saved = await saveTrelloApiKey(typed);
    setSaving(false);
    if (saved) {
      setKey("");
      setChanging(false);
      setStatus(translate("trello.settings.apiKey.saved"));
    }
  };
  const copy = async () => {
    const copied = await copyTrelloApiKey();
    setStatus(translate(copied ? "trello.settings.apiKey.copied" : "trello.settings.apiKey.copyFailed"));
  };

  const showForm = hasApiKey === false || changing;
  return (
    <section className="settings-card trello-settings-card" data-testid="trello-api-key-card">
      <h3 className="text-13 font-semibold text-strong">{translate("trello.settings.apiKey.title")}</h3>
      {!showForm && hasApiKey === true && (
        <div className="trello-inline-form">
          <code className="trello-code font-mono text-12" data-testid="trello-api-key-masked">
            {masked ?? "********"}
          </code>
          <Button onClick={() => void copy()}>{translate("trello.settings.apiKey.copy")}</Button>
          <Button
            onClick={() => {
              setChanging(true);
              setStatus(null);
            }}
          >
            {translate("trello.settings.apiKey.change")}
          </Button>
        </div>
      )}
      {showForm && (
        <form onSubmit={save} className="trello-key-form">
          <p className="text-12 text-2">{translate("trello.settings.apiKey.hint")}</p>
          {changing && <p className="text-12 text-warning-fg">{translate("trello.settings.apiKey.changeWarning")}</p>}
          <SecretFieldRow
            label={translate("trello.settings.apiKey.label")}
            placeholder={translate("trello.settings.apiKey.placeholder")}
            value={key}
            onChange={setKey}
            submitLabel={translate("trello.settings.apiKey.save")}
            busy={saving}
          >
            {changing && (
              <Button
                onClick={() => {
                  setChanging(false);
                  setKey("");
                }}
              >
                {translate("trello.settings.apiKey.cancel")}
              </Button>
            )}
          </SecretFieldRow>
          {error?.kind === "invalid_api_key" && (
            <p role="alert" className="text-12 text-danger-fg">
              {translate("trello.error.invalidApiKey")}
            </p>
          )}
        </form>
      )}
      {status && (
        <p role="status" className="text-12 text-2">
          {status}
        </p>
      )}
    </section>
  );
}

export function TrelloAccountCard() {
  const connected = useUiState((state) => state.trello.connected);
  const hasApiKey = useUiState((state) => state.trello.hasApiKey);
  const tokenInput = useUiState((state) => state.trello.tokenInput);
  let body;
  if (connected === true) {
    body = (
      <div className="trello-inline-form">
        <p className="text-13" data-testid="trello-connected">
          {translate("trello.settings.account.connected")}
        </p>
        <Button onClick={() => void disconnectTrello()}>{translate("trello.disconnect")}</Button>
      </div>
    );
  } else if (hasApiKey !== true) {
    body = <p className="text-13 text-2">{translate("trello.settings.account.needsKey")}</p>;
  } else {
    body = (
      <>
        <p className="text-13 text-2">{translate("trello.state.notConnected")}</p>
        <div>
          <Button variant="primary" onClick={() => void authorizeTrello()}>
            {translate("trello.connect")}
          </Button>
        </div>
        {tokenInput && <TokenForm />}
      </>
    );
  }
  return (
    <section className="settings-card trello-settings-card" data-testid="trello-account-card">
      <h3 className="text-13 font-semibold text-strong">{translate("trello.settings.account.title")}</h3>
      <TrelloReconnectNotice />
      {body}
    </section>
  );
}

export function TrelloSettingsSection() {
  const error = useUiState((state) => state.trello.error);
  useEffect(() => {
    void refreshTrelloStatus();
  }, []);
  const warn = error && !["invalid_api_key", "no_api_key", "not_connected"].includes(error.kind);
  return (
    <section className="settings-section" data-testid="settings-integrations">
      <SectionHeader title={translate("trello.settings.title")} subtitle={translate("trello.settings.intro")} />
      <TrelloApiKeyCard />
      <TrelloAccountCard />
      {warn && (
        <Callout
          variant="warning"
          role="alert"
          testId="trello-settings-error"
          title={error.kind === "invalid_token" ? translate("trello.error.invalidToken") : otherErrorText(error)}
        />
      )}
    </section>
  );
}
