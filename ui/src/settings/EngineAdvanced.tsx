// The "Avançado" part of an engine card: where its executable is, a manual path, and its API key.
import { useState, type FormEvent } from "react";
import { ENGINE_KEY_ACCOUNTS, type EngineItem, saveApiKey, setManualPath } from "../engines";
import { errorText } from "../base/adapter";
import { keyringRefusal } from "../base/keyring_refusal";
import { FieldBlock } from "../base/controls/FieldBlock";
import { Button } from "../base/dialogs/Button";
import { useUiState } from "../base/store";
import { translate } from "../base/translate";

function PathLine({ item }: { item: EngineItem }) {
  if (!item.path) return <span className="text-12 text-3">{translate("engines.path.notFound")}</span>;
  return (
    <span className="engine-path text-12">
      <code className="font-mono" data-testid="engine-path">
        {item.path}
      </code>
      <span className="engine-origin rounded-full bg-input text-11" data-testid="engine-origin">
        {item.origin === "manual" ? translate("engines.path.manual") : translate("engines.path.path")}
      </span>
      {!item.exists && <span className="text-warning-fg">{translate("engines.path.missingFile")}</span>}
    </span>
  );
}

function ManualPathForm({ item }: { item: EngineItem }) {
  const manual = item.origin === "manual";
  const [text, setText] = useState(manual ? (item.path ?? "") : "");
  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (text.trim() !== "") void setManualPath(item.name, text);
  };
  const id = `manual-path-${item.name}`;
  return (
    <form className="engine-form" onSubmit={submit}>
      <label htmlFor={id} className="text-12 font-medium">
        {translate("engines.manual.label")}
      </label>
      <div className="engine-form-row">
        <FieldBlock className="settings-input-block">
          <input
            id={id}
            className="settings-input bg-input border rounded-card text-12 font-mono"
            placeholder={translate("engines.manual.placeholder", { name: item.name })}
            value={text}
            onChange={(event) => setText(event.target.value)}
          />
        </FieldBlock>
        <Button type="submit" reason={text.trim() === "" ? translate("engines.manual.blank") : null}>
          {translate("engines.manual.save")}
        </Button>
        {manual && (
          <Button
            variant="ghost"
            onClick={() => {
              setText("");
              void setManualPath(item.name, null);
            }}
          >
            {translate("engines.manual.usePath")}
          </Button>
        )}
      </div>
    </form>
  );
}

function ApiKeyForm({ item }: { item: EngineItem }) {
  const key = ENGINE_KEY_ACCOUNTS[item.name];
  const [value, setValue] = useState("");
  const [saving, setSaving] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (value === "" || saving) return;
    const secret = value;
    setValue("");
    setSaving(true);
    setFailure(null);
    saveApiKey(item.name, secret)
      .catch((error) => setFailure(keyringRefusal(error) ?? translate("engines.key.failed", { message: errorText(error) })))
      .finally(() => setSaving(false));
  };
  const id = `api-key-${item.name}`;
  const reason = saving ? translate("engines.key.saving") : value === "" ? translate("engines.key.empty") : null;
  return (
    <form className="engine-form" onSubmit={submit}>
      <label htmlFor={id} className="text-12 font-medium">
        {translate("engines.key.label", { variable: key.variable })}
      </label>
      <div className="engine-form-row">
        <FieldBlock className="settings-input-block">
          <input
            id={id}
            type="password"
            autoComplete="off"
            spellCheck={false}
            className="settings-input bg-input border rounded-card text-12"
            value={value}
            onChange={(event) => setValue(event.target.value)}
          />
        </FieldBlock>
        <Button type="submit" reason={reason}>
          {translate("engines.key.save")}
        </Button>
      </div>
      <div className="text-12" data-testid="engine-key-status" data-saved={item.keySaved}>
        {item.keySaved ? translate("engines.key.saved") : translate("engines.key.none")}
      </div>
      {failure && (
        <p role="alert" className="text-12 text-danger-fg">
          {failure}
        </p>
      )}
      <div className="text-11.5 text-3">{translate("engines.key.hint")}</div>
    </form>
  );
}

export function EngineAdvanced({ item }: { item: EngineItem }) {
  const searchPath = useUiState((state) => state.engines.path);
  return (
    <details className="engine-advanced">
      <summary className="text-12 font-medium">{translate("engines.advanced")}</summary>
      <dl className="engine-facts text-12">
        <dt>{translate("engines.path")}</dt>
        <dd>
          <PathLine item={item} />
        </dd>
        <dt>{translate("engines.searchPath")}</dt>
        <dd className="font-mono engine-search-path" data-testid="engine-search-path">
          {searchPath ?? translate("engines.searchPath.unresolved")}
        </dd>
      </dl>
      <ManualPathForm key={`${item.origin}:${item.path ?? ""}`} item={item} />
      <ApiKeyForm item={item} />
    </details>
  );
}
