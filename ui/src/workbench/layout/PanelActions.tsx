// The focus and hide buttons of a panel, and the header line that carries them.
import type { ReactNode } from "react";
import { Button } from "../../base/dialogs/Button";
import { translate } from "../../base/translate";
import { useLayout } from "../../base/layout/LayoutProvider";
import type { PanelName } from "../../base/layout/layout_model";

export function panelName(panel: PanelName): string {
  return translate(`layout.${panel}`);
}

export function PanelActions({ panel }: { panel: PanelName }) {
  const { controller, focused } = useLayout();
  const name = panelName(panel);
  const isFocused = focused === panel;
  const focusLabel = isFocused ? translate("panel.focus.exit", { panel: name }) : translate("panel.focus", { panel: name });
  const hideLabel = translate("panel.hide", { panel: name });
  return (
    <span className="panel-actions">
      <Button
        variant="ghost"
        className="icon-button"
        data-testid={`panel-focus-${panel}`}
        aria-label={focusLabel}
        title={focusLabel}
        aria-pressed={isFocused}
        onClick={() => (isFocused ? controller.exitFocus() : controller.enterFocus(panel))}
      >
        <svg width="14" height="14" viewBox="0 0 14 14" aria-hidden="true">
          <path d="M2 5V2h3M9 2h3v3M12 9v3H9M5 12H2V9" fill="none" stroke="currentColor" strokeWidth="1.4" />
        </svg>
      </Button>
      <Button
        variant="ghost"
        className="icon-button"
        data-testid={`panel-hide-${panel}`}
        aria-label={hideLabel}
        title={hideLabel}
        reason={controller.hideReason(panel)}
        onClick={() => controller.hide(panel)}
      >
        <svg width="14" height="14" viewBox="0 0 14 14" aria-hidden="true">
          <path d="M3 7h8" stroke="currentColor" strokeWidth="1.6" strokeLinecap="round" />
        </svg>
      </Button>
    </span>
  );
}

export function PanelHeader({ title, panel }: { title: ReactNode; panel: PanelName }) {
  return (
    <header className="panel-header border-subtle">
      <h2 className="text-12 font-semibold text-2">{title}</h2>
      <PanelActions panel={panel} />
    </header>
  );
}
