// The guided installation of an engine: copy the command, run it in a visible terminal tab on
// the user's click, then check again.
import { type EngineItem, resolveEngines, runEngineInstall } from "../engines";
import { Button } from "../base/dialogs/Button";
import { useOptionalLayout } from "../base/layout/LayoutProvider";
import { useUiState } from "../base/store";
import { translate } from "../base/translate";
import { CommandLine } from "./CopyButton";

export function InstallGuide({ item }: { item: EngineItem }) {
  const layout = useOptionalLayout();
  const checking = useUiState((state) => state.engines.checking);
  const windows = useUiState((state) => state.engines.os === "windows");
  const run = () => {
    layout?.controller.reveal("terminal");
    runEngineInstall(item);
  };
  return (
    <section className="install-guide rounded-card bg-sunken" data-testid={`install-guide-${item.name}`}>
      <h4 className="text-12 font-semibold text-strong">{translate("engines.guide.title")}</h4>
      {item.name === "claude" && windows && (
        <>
          <p className="text-12 text-2">{translate("engines.guide.windowsCli")}</p>
          <p className="text-12 text-2">{translate("engines.guide.windowsPath")}</p>
        </>
      )}
      <ol className="install-steps text-12">
        <li>
          {translate("engines.guide.copy")}
          <CommandLine text={item.installCmd} />
        </li>
        <li>
          {translate("engines.guide.run")}
          <div>
            <Button onClick={run}>{translate("engines.guide.runButton")}</Button>
          </div>
          <div className="text-11.5 text-3">{translate("engines.guide.runHint")}</div>
        </li>
        <li>
          {translate("engines.guide.recheck")}
          <div>
            <Button reason={checking ? translate("engines.checking") : null} onClick={() => void resolveEngines()}>
              {translate("engines.guide.recheckButton")}
            </Button>
          </div>
        </li>
      </ol>
    </section>
  );
}
