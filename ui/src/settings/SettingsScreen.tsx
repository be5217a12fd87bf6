// The settings screen: the section list on the left, the chosen section on the right (the
// overlay header above holds the title and the close button).
import type { ComponentType } from "react";
import { BudgetSettingsSection } from "../dashboard/BudgetSettingsSection";
import { NotificationsSection } from "../notifications/NotificationsSection";
import { openSettings } from "../base/navigation";
import { useUiState } from "../base/store";
import { translate } from "../base/translate";
import { AboutSection } from "./AboutSection";
import { AiAssistantsSection } from "./AiAssistantsSection";
import { AppearanceSection } from "./AppearanceSection";
import { UpdatesSection } from "./UpdatesSection";
import { TrelloSettingsSection } from "../trello/TrelloSettingsSection";

export const SETTINGS_SECTIONS = ["engines", "notifications", "appearance", "integrations", "budget", "updates", "about"] as const;
export type SettingsSection = (typeof SETTINGS_SECTIONS)[number];

const SECTIONS: Record<SettingsSection, ComponentType> = {
  engines: AiAssistantsSection,
  notifications: NotificationsSection,
  appearance: AppearanceSection,
  integrations: TrelloSettingsSection,
  budget: BudgetSettingsSection,
  updates: UpdatesSection,
  about: AboutSection,
};

function currentSection(value: string): SettingsSection {
  return (SETTINGS_SECTIONS as readonly string[]).includes(value) ? (value as SettingsSection) : "engines";
}

export function SettingsScreen() {
  const section = currentSection(useUiState((state) => state.ui.settingsSection));
  const Content = SECTIONS[section];
  return (
    <div className="settings-screen" data-testid="settings-screen">
      <nav className="settings-nav bg-panel border-subtle" aria-label={translate("settings.nav.label")}>
        {SETTINGS_SECTIONS.map((id) => (
          <button
            key={id}
            type="button"
            className="settings-nav-item text-13"
            aria-current={id === section ? "page" : undefined}
            data-section={id}
            onClick={() => openSettings(id)}
          >
            {translate(`settings.section.${id}`)}
          </button>
        ))}
      </nav>
      <div className="settings-main">
        <div className="settings-content" data-testid="settings-content">
          <Content key={section} />
        </div>
      </div>
    </div>
  );
}
