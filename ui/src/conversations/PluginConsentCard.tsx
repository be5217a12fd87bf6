// The offer to install or update the harness plugin that a blocked start needs.
import { Button } from "../base/dialogs/Button";
import { translate } from "../base/translate";

interface Props {
  blocked: { code?: unknown; installedVersion?: unknown; bundledVersion?: unknown };
  install: { status: "installing" | "error"; reason: string | null } | null;
  onInstall: () => void;
  onCancel: () => void;
}

const version = (value: unknown) => (typeof value === "string" && value !== "" ? value : "—");

export function PluginConsentCard({ blocked, install, onInstall, onCancel }: Props) {
  const kind = blocked.code === "plugin_outdated" ? "outdated" : "missing";
  const installing = install?.status === "installing";
  const installed = blocked.installedVersion;
  const versions =
    typeof installed === "string" && installed !== ""
      ? translate("conv.plugin.versions", { installed, bundled: version(blocked.bundledVersion) })
      : translate("conv.plugin.versions.none", { bundled: version(blocked.bundledVersion) });
  return (
    <section className="plugin-consent card border rounded-sm" data-testid="planejamento-plugin-consent" aria-label={translate(`conv.plugin.title.${kind}`)}>
      <h3 className="text-13 font-semibold">{translate(`conv.plugin.title.${kind}`)}</h3>
      <p className="text-12 text-2">{translate(`conv.plugin.body.${kind}`)}</p>
      <p className="text-12 font-mono">{versions}</p>
      {installing && <p className="text-12 text-3" role="status">{translate("conv.plugin.installing")}</p>}
      {install?.status === "error" && (
        <p className="text-12 text-danger" role="alert">
          {translate("conv.plugin.failed", { reason: install.reason ?? "" })}
        </p>
      )}
      <div className="card-actions">
        <Button variant="primary" disabled={installing} onClick={onInstall}>
          {translate(kind === "outdated" ? "conv.plugin.update" : "conv.plugin.install")}
        </Button>
        <Button disabled={installing} onClick={onCancel}>
          {translate("conv.plugin.cancel")}
        </Button>
      </div>
    </section>
  );
}
