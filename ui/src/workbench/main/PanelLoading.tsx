// What a panel shows while its module loads: the interface's usual loading line.
import { translate } from "../../base/translate";

export function PanelLoading() {
  return (
    <p className="panel-empty text-12 text-3" role="status" aria-busy="true">
      {translate("panel.loading")}
    </p>
  );
}
