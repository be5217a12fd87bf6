// The terminal pane's body: with a project, tabs in the project folder; without one, tabs in
// the user's home folder (its default tab only while the pane is shown). No terminal starts
// before the pane is first shown. A pane that cannot find the home folder says so and drops
// the queued requests unopened.
import { useEffect, useState } from "react";
import { errorText, invokeCommand } from "../base/adapter";
import { useOptionalLayout } from "../base/layout/LayoutProvider";
import { uiStore, useUiState } from "../base/store";
import { translate } from "../base/translate";
import { TerminalTabs } from "./TerminalTabs";

type Home = { folder: string } | { error: string } | null;

export interface TerminalPanelProps {
  /** Runs when a request tab's process ends. */
  onRequestEnded?: () => void;
}

export function TerminalPanel({ onRequestEnded }: TerminalPanelProps) {
  const project = useUiState((state) => state.project.current?.path ?? null);
  const layout = useOptionalLayout();
  // The window starts in one mode and switches to the user's start mode once it is read: the
  // pane counts as shown only after that, so a start in a mode without the terminal opens none.
  const startModeKnown = useUiState((state) => state.ui.startMode !== null);
  const shown = !layout || (startModeKnown && layout.layout !== null && !layout.layout.terminal.collapsed);
  const [everShown, setEverShown] = useState(shown);
  useEffect(() => {
    if (shown) setEverShown(true);
  }, [shown]);
  const home = useHomeFolder(project === null);
  const requests = useUiState((state) => state.terminal.requests);
  const homeError = project === null && home !== null && "error" in home;

  useEffect(() => {
    if (homeError && requests.length > 0) uiStore.setSlice("terminal", { requests: [] });
  }, [homeError, requests]);

  if (!everShown) return <div className="terminal-panel" />;
  if (project !== null) {
    return (
      <div className="terminal-panel">
        <TerminalTabs key={project} cwd={project} defaultShell onRequestEnded={onRequestEnded} />
      </div>
    );
  }
  if (home === null) return <div className="terminal-panel" />;
  if ("error" in home) {
    return (
      <div className="terminal-panel">
        <p className="panel-empty text-danger-fg" role="alert">
          {translate("terminal.openError", { message: home.error })}
        </p>
      </div>
    );
  }
  return (
    <div className="terminal-panel">
      <TerminalTabs key={home.folder} cwd={home.folder} defaultShell={shown} onRequestEnded={onRequestEnded} />
    </div>
  );
}

/** `pty_home_dir`, asked each time the window comes to have no project. */
function useHomeFolder(wanted: boolean): Home {
  const [home, setHome] = useState<Home>(null);
  useEffect(() => {
    if (!wanted) return;
    let current = true;
    setHome(null);
    invokeCommand<unknown>("pty_home_dir").then(
      (answer) => {
        if (!current) return;
        setHome(typeof answer === "string" && answer !== "" ? { folder: answer } : { error: translate("terminal.home.unresolved") });
      },
      (error) => current && setHome({ error: errorText(error) }),
    );
    return () => {
      current = false;
    };
  }, [wanted]);
  return home;
}
