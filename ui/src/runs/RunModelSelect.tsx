// The run form's model chooser over the chosen engine's model list, kept loaded while it shows.
import { useEffect } from "react";
import { engineRecord, sessionEngineBlocker, type EngineId } from "../engines/engine_readiness";
import { holdEngineModels } from "../engines/engine_store";
import { ModelSelect } from "../engines/ModelSelect";
import { modelSelectProps } from "../engines/model_select_props";
import { useUiState } from "../base/store";
import { translate } from "../base/translate";
import { updateRunForm } from "./run_form";

export function RunModelSelect({ engine, model, busy }: { engine: EngineId; model: string | null | undefined; busy: boolean }) {
  const entry = useUiState((state) => state.models[engine]);
  const blocker = useUiState((state) => sessionEngineBlocker(engineRecord(state, engine)));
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
