// The tab strip of a terminal pane over one emulator per tab. Every tab's view stays mounted
// (only the active one shows); queued requests become tabs; a tab whose process ends goes,
// except a failed assistant login, which stays marked until closed or replaced.
import { lazy, Suspense, useEffect, useReducer, useRef } from "react";
import { useUiState } from "../base/store";
import { translate } from "../base/translate";
import { dropTerminalRequest, terminalRequests } from "./terminal_requests";
import { initialTabs, tabsReducer, type TerminalTab } from "./terminal_tabs";

const TerminalView = lazy(() => import("./TerminalView"));

export interface TerminalTabsProps {
  cwd: string;
  defaultShell?: boolean;
  /** Runs when a request tab's process ends (the assistants are checked again). */
  onRequestEnded?: () => void;
}

export function TerminalTabs({ cwd, defaultShell = true, onRequestEnded }: TerminalTabsProps) {
  const [state, dispatch] = useReducer(tabsReducer, defaultShell, initialTabs);
  const requests = useUiState((store) => store.terminal.requests);
  const tabsRef = useRef(state.tabs);
  tabsRef.current = state.tabs;

  useEffect(() => {
    if (defaultShell) dispatch({ type: "defaultShell" });
  }, [defaultShell]);

  useEffect(() => {
    for (const request of terminalRequests(requests)) {
      dispatch({ type: "request", request });
      dropTerminalRequest(request.id);
    }
  }, [requests]);

  const exited = (tab: TerminalTab, code: number) => {
    if (tab.login) onRequestEnded?.();
    dispatch({ type: "exited", id: tab.id, code });
  };

  const active = state.tabs.find((tab) => tab.id === state.activeId) ?? null;

  return (
    <div className="terminal-tabs" data-testid="terminal-tabs" data-cwd={cwd}>
      <div className="terminal-strip" role="tablist" aria-label={translate("terminal.tabs")}>
        {state.tabs.map((tab) => (
          <TabButton key={tab.id} tab={tab} active={tab.id === state.activeId} onSelect={() => dispatch({ type: "select", id: tab.id })} onClose={() => dispatch({ type: "close", id: tab.id })} />
        ))}
        <button
          type="button"
          className="terminal-new"
          aria-label={translate("terminal.new")}
          title={translate("terminal.new")}
          onClick={() => dispatch({ type: "newShell" })}
        >
          +
        </button>
      </div>
      {active?.login && active.engine !== undefined && (
        <p className={`terminal-login-line text-12 ${active.exitCode === undefined ? "text-2" : "text-danger-fg"}`} data-failed={active.exitCode !== undefined || undefined}>
          {active.exitCode === undefined
            ? translate("terminal.login.running", { engine: active.engine })
            : translate("terminal.login.failed", { engine: active.engine, code: active.exitCode })}
        </p>
      )}
      <div className="terminal-views">
        <Suspense fallback={null}>
          {state.tabs.map((tab) => (
            <TerminalView
              key={tab.id}
              cwd={cwd}
              cmd={tab.cmd}
              active={tab.id === state.activeId}
              focusKey={tab.id === state.activeId ? state.focusKey : 0}
              onExit={(code) => exited(tab, code)}
              onError={() => undefined}
            />
          ))}
        </Suspense>
      </div>
    </div>
  );
}

function TabButton({ tab, active, onSelect, onClose }: { tab: TerminalTab; active: boolean; onSelect: () => void; onClose: () => void }) {
  const failed = tab.exitCode !== undefined;
  const label = failed ? translate("terminal.login.failedTab", { title: tab.title, engine: tab.engine ?? "", code: tab.exitCode }) : tab.title;
  return (
    <span className="terminal-tab" data-active={active || undefined}>
      <button
        type="button"
        role="tab"
        aria-selected={active}
        aria-label={label}
        title={label}
        className="terminal-tab-button text-12"
        data-login={tab.login || undefined}
        data-failed={failed || undefined}
        onClick={onSelect}
      >
        {failed && (
          <svg className="terminal-tab-danger" width="12" height="12" viewBox="0 0 12 12" aria-hidden="true">
            <path d="M6 1.5l5 9h-10z M6 5v2.5 M6 9v.01" fill="none" stroke="currentColor" strokeWidth="1.2" />
          </svg>
        )}
        <span>{tab.title}</span>
        {failed && <span className="terminal-tab-mark">{translate("terminal.login.failedMark")}</span>}
      </button>
      <button type="button" className="terminal-tab-close" aria-label={translate("terminal.close", { title: tab.title })} title={translate("terminal.close", { title: tab.title })} onClick={onClose}>
        ×
      </button>
    </span>
  );
}
