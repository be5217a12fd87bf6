// "Assistentes de IA": the default build assistant and one card per engine.
import { useEffect } from "react";
import { effectiveBuildEngine, engineItems, loadDefaultBuildEngine, refreshKeySaved, resolveEngines, saveDefaultBuildEngine, UI_ENGINE_IDS } from "../engines";
import { Button } from "../base/dialogs/Button";
import { useUiState } from "../base/store";
import { translate } from "../base/translate";
import { RadioGroup } from "../base/controls/settings_controls";
import { SectionHeader } from "../base/controls/settings_controls";
import { EngineCard } from "./EngineCard";

const BUILD_OPTIONS = UI_ENGINE_IDS.map((id) => ({ value: id, label: id }));

function DefaultBuildEngineSelect() {
  const defaults = useUiState((state) => state.engines.defaultBuild);
  useEffect(() => {
    loadDefaultBuildEngine().catch(() => undefined);
  }, []);
  return (
    <div className="settings-field">
      <div className="text-13 font-medium text-strong">{translate("engines.defaultBuild.label")}</div>
      <div className="text-12 text-3">{translate("engines.defaultBuild.hint")}</div>
      <RadioGroup
        label={translate("engines.defaultBuild.label")}
        options={BUILD_OPTIONS}
        value={effectiveBuildEngine(defaults.engine)}
        onChange={(value) => void saveDefaultBuildEngine(value)}
        testId="default-build-engine"
      />
      {defaults.saveError && (
        <p role="alert" className="text-12 text-danger-fg">
          {defaults.saveError}
        </p>
      )}
    </div>
  );
}

export function AiAssistantsSection() {
  const checking = useUiState((state) => state.engines.checking);
  const error = useUiState((state) => state.engines.error);
  useUiState((state) => state.engines.items);
  useEffect(() => {
    refreshKeySaved().catch(() => undefined);
  }, []);
  return (
    <section className="settings-section" data-testid="settings-engines">
      <SectionHeader
        title={translate("settings.section.engines")}
        subtitle={translate("engines.section.subtitle")}
        action={
          <Button reason={checking ? translate("engines.checking") : null} onClick={() => void resolveEngines()} data-testid="engines-check">
            {checking ? translate("engines.checking") : translate("engines.check")}
          </Button>
        }
      />
      <DefaultBuildEngineSelect />
      <h3 className="text-13 font-semibold text-strong">{translate("engines.detection")}</h3>
      {error && (
        <p role="alert" className="text-12 text-danger-fg">
          {error}
        </p>
      )}
      <div className="engine-cards">
        {engineItems().map((item) => (
          <EngineCard key={item.name} item={item} />
        ))}
      </div>
    </section>
  );
}
