// One assistant's card: its state, version, guided installation, login and advanced settings.
import { CLAUDE_MIN_VERSION, CLAUDE_UPDATE_COMMAND, ENGINE_LABELS, engineIdOf, type EngineItem, runEngineLogin } from "../engines";
import { Button } from "../base/dialogs/Button";
import { Callout } from "../base/dialogs/Callout";
import { useOptionalLayout } from "../base/layout/LayoutProvider";
import { useUiState } from "../base/store";
import { translate } from "../base/translate";
import { CommandLine } from "./CopyButton";
import { DefaultModelSelect } from "./DefaultModelSelect";
import { engineBadge, engineStatusLabel } from "./engine_badge";
import { EngineAdvanced } from "./EngineAdvanced";
import { InstallGuide } from "./InstallGuide";

function loginBlocker(item: EngineItem): string | null {
  return item.installed ? null : translate("engines.login.reason.notInstalled", { name: item.name });
}

export function EngineCard({ item }: { item: EngineItem }) {
  const layout = useOptionalLayout();
  const checking = useUiState((state) => state.engines.checking);
  const technical = useUiState((state) => state.ui.technicalDetails);
  const badge = engineBadge(item, checking);
  const engine = engineIdOf(item.name);
  const login = () => {
    layout?.controller.reveal("terminal");
    runEngineLogin(item.name);
  };
  return (
    <article className="engine-card bg-card border rounded-card-lg" data-testid={`engine-card-${item.name}`}>
      <header className="engine-card-header">
        <h3 className="text-13 font-semibold text-strong">{ENGINE_LABELS[item.name] ?? item.name}</h3>
        <span
          className={`engine-badge rounded-full text-11 tone-${badge.tone}`}
          data-testid="engine-badge"
          data-tone={badge.tone}
          title={technical ? translate(engineStatusLabel(item, checking)) : undefined}
        >
          {translate(badge.key)}
        </span>
      </header>
      {item.name === "claude" && item.installed && (
        <div className="engine-version text-12">
          <div>
            <span className="text-3">{translate("engines.version")}</span>{" "}
            <span data-testid="engine-version">{item.version || translate("engines.version.unknown")}</span>
          </div>
          {item.versionOk === false && (
            <Callout
              variant="warning"
              role="alert"
              title={translate("engines.version.tooOld", { minimum: CLAUDE_MIN_VERSION })}
              body={
                <>
                  <div className="text-12">{translate("engines.version.updateCommand")}</div>
                  <CommandLine text={CLAUDE_UPDATE_COMMAND} />
                </>
              }
            />
          )}
        </div>
      )}
      {!item.installed && <InstallGuide item={item} />}
      <div className="engine-login">
        <Button reason={loginBlocker(item)} onClick={login} data-testid="engine-login">
          {translate("engines.login")}
        </Button>
        <span className="text-11.5 text-3">{translate("engines.login.hint")}</span>
      </div>
      {engine && <DefaultModelSelect engine={engine} />}
      <EngineAdvanced item={item} />
    </article>
  );
}
