// "Modelo padrão" of an engine card: the engine's default model, chosen from its model list, with
// the save error and the warnings of models that left the list.
import { useEffect } from "react";
import { applyDefaultModelChange, dismissModelWarning, ENGINE_CLI_NAMES, engineBlocker, type EngineId, engineUsableForModels, holdEngineModels, ModelSelect, modelSelectProps, saveDefaultModel } from "../engines";
import { Button } from "../base/dialogs/Button";
import { followPreferenceChanges } from "../base/preferences";
import { uiStore, useUiState } from "../base/store";
import { translate } from "../base/translate";

export function DefaultModelSelect({ engine }: { engine: EngineId }) {
  const entry = useUiState((state) => state.models[engine]);
  useUiState((state) => state.engines.items);
  useEffect(() => {
    const release = holdEngineModels(engine);
    const stop = followPreferenceChanges({
      [`engines.${ENGINE_CLI_NAMES[engine]}.default_model`]: (value) => applyDefaultModelChange(engine, value),
    });
    return () => {
      release();
      stop();
    };
  }, [engine]);
  const blocker = engineUsableForModels(engine) ? null : engineBlocker(uiStore.getState(), engine);
  const label = translate("models.default.label");
  return (
    <div className="settings-field" data-testid={`default-model-${engine}`}>
      <div className="text-12 font-medium">{label}</div>
      <ModelSelect label={label} {...modelSelectProps(entry, entry.defaultModel, blocker)} onChange={(model) => void saveDefaultModel(engine, model)} />
      {entry.saveError && (
        <p role="alert" className="text-12 text-danger-fg">
          {entry.saveError}
        </p>
      )}
      {(entry.warnings as string[]).map((model) => (
        <div key={model} role="status" className="model-warning text-12">
          <span>{translate("models.warning", { model, engine })}</span>
          <Button variant="ghost" className="text-12" onClick={() => dismissModelWarning(engine, model)}>
            {translate("models.warning.close")}
          </Button>
        </div>
      ))}
    </div>
  );
}
