// The run form's model chooser over the chosen engine's model list, kept loaded while it shows.
import { useEffect } from "react";
import { engineBlocker, type EngineId, holdEngineModels, ModelSelect, modelSelectProps } from "../engines";
import { useUiState } from "../base/store";
import { translate } from "../base/translate";
import { updateRunForm } from "./run_form";

export function RunModelSelect({ engine, model, busy }: { engine: EngineId; model: string | null | undefined; busy: boolean }) {
  const entry = useUiState((state) => state.models[engine]);
  const blocker = useUiState((state) => engineBlocker(state, engine));
  useEffect(() => holdEngineModels(engine), [engine]);
  const reason = blocker ?? (busy ? translate("run.form.model.reason.active") : null);
  return (
    <ModelSelect
      label={translate("run.form.model")}
      {...modelSelectProps(entry, typeof model === "string" ? model : null, reason)}
      onChange={(chosen) => updateRunForm({ model: chosen ?? undefined })}
    />
  );
}
