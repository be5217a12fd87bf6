// The notice shown while the core process is down: its exit code and whether it is restarting.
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
      body={down.restarting ? translate("core.restarting") : translate("core.gaveUp")}
    />
  );
}
