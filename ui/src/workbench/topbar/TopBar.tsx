// The fixed strip at the top of every window: brand, project or focus breadcrumb, modes, the run
// pill, and the buttons of the dashboard, terminal, palette, notifications and settings.
import { useEffect, useState } from "react";
import { NotificationBell } from "../../notifications/NotificationBell";
import { Button } from "../../base/dialogs/Button";
import { useOptionalLayout } from "../../base/layout/LayoutProvider";
import { openSettings, setScreen } from "../../base/navigation";
import { lazyPanel } from "../../base/lazy_panel";
import { usePaletteShortcut } from "../palette/usePaletteShortcut";
import { preloadWhenIdle } from "../../base/preload_when_idle";
import { uiStore, useUiState } from "../../base/store";
import { translate } from "../../base/translate";
import { FocusBreadcrumb } from "./FocusBreadcrumb";
import { ModeSwitch } from "./ModeSwitch";
import { ProjectSwitcher } from "./ProjectSwitcher";
import { RunPill } from "./RunPill";
import { withDeferredTexts } from "../deferred_texts";

// The palette loads once the first screen is drawn, before the user is likely to open it.
const CommandPalette = lazyPanel(() => withDeferredTexts(() => import("../palette/CommandPalette")).then((module) => module.CommandPalette), null);

/**
 * Back to the project screen from the dashboard, else the dashboard on its overview. The
 * dashboard's actions load with its screen, out of the page's entry chunk.
 */
export function togglePainel(): void {
  if (uiStore.getState().screen === "painel") setScreen("project");
  else {
    uiStore.setSlice("ui", { painelTab: "overview" });
    void withDeferredTexts(() => import("../../dashboard/painel_actions")).then((actions) => actions.openPainel());
  }
}

function TerminalToggle() {
  const layoutValue = useOptionalLayout();
  const hasProject = useUiState((state) => state.project.current !== null);
  const onProjectScreen = useUiState((state) => state.screen === "project");
  if (!layoutValue || !layoutValue.layout || !hasProject || layoutValue.focused !== null) return null;
  const { controller, layout } = layoutValue;
  const pressed = !layout.terminal.collapsed && onProjectScreen;
  const label = translate(pressed ? "topbar.terminal.hide" : "topbar.terminal.show");
  const title = translate("topbar.terminal.title", { action: label });
  return (
    <div data-topbar="terminal">
      <Button
        variant="ghost"
        className="icon-button"
        data-testid="topbar-terminal"
        aria-pressed={pressed}
        aria-label={label}
        title={title}
        reason={pressed ? controller.hideReason("terminal") : null}
        onClick={() => (onProjectScreen ? controller.toggle("terminal") : controller.reveal("terminal"))}
      >
        <svg width="14" height="14" viewBox="0 0 14 14" aria-hidden="true">
          <path d="M2 3l3 3-3 3M7 11h5" fill="none" stroke="currentColor" strokeWidth="1.4" />
        </svg>
      </Button>
    </div>
  );
}

function SettingsButton() {
  const current = useUiState((state) => state.screen === "settings");
  const label = translate("activity.settings");
  return (
    <div data-topbar="settings">
      <Button
        variant="ghost"
        className="icon-button"
        aria-label={label}
        title={label}
        aria-current={current ? "page" : undefined}
        onClick={() => (current ? setScreen("project") : openSettings())}
      >
        <svg width="14" height="14" viewBox="0 0 14 14" aria-hidden="true">
          <circle cx="7" cy="7" r="2.2" fill="none" stroke="currentColor" strokeWidth="1.3" />
          <path d="M7 1v2M7 11v2M1 7h2M11 7h2M2.8 2.8l1.4 1.4M9.8 9.8l1.4 1.4M2.8 11.2l1.4-1.4M9.8 4.2l1.4-1.4" stroke="currentColor" strokeWidth="1.3" />
        </svg>
      </Button>
    </div>
  );
}

export function TopBar() {
  const [paletteOpen, setPaletteOpen] = useState(false);
  const focused = useOptionalLayout()?.focused ?? null;
  const painelCurrent = useUiState((state) => state.screen === "painel");
  usePaletteShortcut(() => setPaletteOpen(true));
  useEffect(() => preloadWhenIdle(CommandPalette.preload), []);
  return (
    <header className="top-bar bg-chrome border-subtle" aria-label={translate("topbar.label")} data-testid="top-bar">
      <div className="topbar-brand" data-topbar="brand">
        <svg className="topbar-logo" data-testid="nav-logo" width="18" height="18" viewBox="0 0 18 18" aria-hidden="true">
          <rect x="1" y="1" width="16" height="16" rx="4" fill="var(--color-accent-fill)" />
          <path d="M6 4.5v9M6 9l5-4.5M7.5 8l4 5.5" stroke="var(--color-on-accent)" strokeWidth="1.6" fill="none" />
        </svg>
        <span className="topbar-brand-name text-13 font-semibold text-strong">{translate("app.name")}</span>
      </div>
      {focused ? <FocusBreadcrumb /> : <ProjectSwitcher />}
      <ModeSwitch />
      <div className="topbar-spacer" data-testid="topbar-spacer" />
      <RunPill />
      <div data-topbar="painel">
        <Button
          variant="ghost"
          className="topbar-text-button"
          data-testid="nav-painel"
          aria-label={translate("topbar.painel")}
          title={translate("topbar.painel")}
          aria-current={painelCurrent ? "page" : undefined}
          onClick={togglePainel}
        >
          {translate("topbar.painel")}
        </Button>
      </div>
      <TerminalToggle />
      <div data-topbar="search">
        <Button
          variant="ghost"
          className="topbar-search"
          aria-label={translate("topbar.search")}
          title={translate("topbar.search.title")}
          aria-haspopup="dialog"
          aria-expanded={paletteOpen}
          onClick={() => setPaletteOpen(true)}
        >
          <span>{translate("topbar.search")}</span>
          <kbd className="text-11 text-3">{translate("topbar.search.hint")}</kbd>
        </Button>
      </div>
      <NotificationBell />
      <SettingsButton />
      {paletteOpen && <CommandPalette.Component onClose={() => setPaletteOpen(false)} />}
    </header>
  );
}
