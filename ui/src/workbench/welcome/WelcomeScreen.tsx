// The center of a window without a project: how to start, the recent projects, the environment.
import { useEffect } from "react";
import { loadRecentProjects } from "../project";
import { useUiState } from "../../base/store";
import { translate } from "../../base/translate";
import { WelcomeEnvironment } from "./WelcomeEnvironment";
import { WelcomeRecent } from "./WelcomeRecent";
import { WelcomeStart } from "./WelcomeStart";

export function WelcomeScreen() {
  const error = useUiState((state) => state.project.error);
  useEffect(() => {
    loadRecentProjects().catch(() => undefined);
  }, []);
  return (
    <div className="welcome-screen" data-testid="welcome-screen">
      <header className="welcome-header">
        <h2 className="text-22 font-semibold text-strong">{translate("welcome.title")}</h2>
        <p className="text-2">{translate("welcome.subtitle")}</p>
      </header>
      {error && (
        <p className="welcome-error text-danger-fg" role="alert">
          {error}
        </p>
      )}
      <WelcomeStart />
      <div className="welcome-columns">
        <WelcomeRecent />
        <WelcomeEnvironment />
      </div>
    </div>
  );
}
