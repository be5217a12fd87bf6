// The workbench while its layout, the start mode or the panels' module are not there yet.
import { translate } from "../../base/translate";

export function WorkbenchLoading() {
  return (
    <div className="workbench" data-testid="workbench">
      <div className="workbench-loading text-3" role="status" aria-busy="true">
        {translate("layout.loading")}
      </div>
    </div>
  );
}
