// The notice shown while the core process is down: its exit code and whether it is restarting,
// or that Korvane was updated and must be opened again.
import { useUiState } from "../../base/store";
import { translate } from "../../base/translate";
import { Callout } from "../../base/dialogs/Callout";

export function CoreDownBanner() {
  const down = useUiState((state) => state.core.down);
  if (!down) return null;
  return (
    <Callout
      variant="warning"
      role="alert"
      testId="core-down-banner"
      title={translate("core.down", { code: down.code ?? "—" })}
      body={translate(down.updated ? "core.updated" : down.restarting ? "core.restarting" : "core.gaveUp")}
    />
  );
}
