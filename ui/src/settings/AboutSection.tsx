// "Sobre": the application's and the embedded harness's versions, the documentation and the
// terminal command.
import { useEffect, useState } from "react";
import { appVersion } from "../base/adapter";
import { fetchHarnessVersion } from "../base/core/core_client";
import { translate } from "../base/translate";
import { CliCommandPanel } from "./CliCommandPanel";
import { SectionHeader } from "../base/controls/settings_controls";
import { ExternalLinkButton } from "./ExternalLinkButton";
import { PRODUCT_LINKS } from "./product_links";

function AppVersion() {
  const [version, setVersion] = useState<string | null | undefined>(undefined);
  useEffect(() => {
    appVersion().then(
      (value) => setVersion(value || null),
      () => setVersion(null),
    );
  }, []);
  if (version === undefined) return <>{translate("about.reading")}</>;
  return <>{translate("about.app.value", { name: translate("app.name"), version: version ?? translate("update.unknown") })}</>;
}

function HarnessVersion() {
  const [version, setVersion] = useState<string | null | undefined>(undefined);
  useEffect(() => {
    fetchHarnessVersion().then(setVersion, () => setVersion(null));
  }, []);
  if (version === undefined) return <>{translate("about.reading")}</>;
  return <>{version ? translate("about.harness.value", { version }) : translate("about.harness.unknown")}</>;
}

export function AboutSection() {
  return (
    <section className="settings-section" data-testid="settings-about">
      <div className="about-brand">
        <svg width="40" height="40" viewBox="0 0 18 18" aria-hidden="true">
          <rect x="1" y="1" width="16" height="16" rx="4" fill="var(--color-accent-fill)" />
          <path d="M6 4.5v9M6 9l5-4.5M7.5 8l4 5.5" stroke="var(--color-on-accent)" strokeWidth="1.6" fill="none" />
        </svg>
        <SectionHeader title={translate("about.title")} subtitle={translate("about.tagline")} />
      </div>
      <dl className="about-list" aria-label={translate("about.details")}>
        <dt className="text-12 text-3">{translate("about.app")}</dt>
        <dd className="text-13" data-testid="about-app">
          <AppVersion />
        </dd>
        <dt className="text-12 text-3">{translate("about.harness")}</dt>
        <dd className="text-13">
          <span data-testid="about-harness">
            <HarnessVersion />
          </span>
          <div className="text-11.5 text-3">{translate("about.harness.hint")}</div>
        </dd>
        <dt className="text-12 text-3">{translate("about.docs")}</dt>
        <dd>
          <ExternalLinkButton url={PRODUCT_LINKS.documentation} label={translate("about.docs.open")} />
        </dd>
        <dt className="text-12 text-3">{translate("about.korvane")}</dt>
        <dd>
          <CliCommandPanel />
        </dd>
      </dl>
    </section>
  );
}
