// Whether a `korvane` command is installed for terminals, with the button that installs or removes it.
import { useEffect, useState } from "react";
import { errorText, invokeCommand } from "../base/adapter";
import { Button } from "../base/dialogs/Button";
import { translate } from "../base/translate";

interface CliStatus {
  installed: boolean;
  path: string;
  installable: boolean;
}

function readStatus(answer: unknown): CliStatus {
  const record = (answer ?? {}) as Record<string, unknown>;
  return { installed: record.installed === true, path: typeof record.path === "string" ? record.path : "", installable: record.installable === true };
}

export function CliCommandPanel() {
  const [status, setStatus] = useState<CliStatus | null>(null);
  const [busy, setBusy] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    invokeCommand("korvane_installed").then(
      (answer) => live && setStatus(readStatus(answer)),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, []);
  const change = () => {
    if (!status || busy) return;
    setBusy(true);
    setFailure(null);
    invokeCommand(status.installed ? "korvane_remove" : "korvane_install")
      .then((answer) => setStatus(readStatus(answer)))
      .catch((error) => setFailure(translate("about.korvane.failed", { message: errorText(error) })))
      .finally(() => setBusy(false));
  };
  if (!status) return <span className="text-12 text-3">{translate("about.reading")}</span>;
  return (
    <div className="cli-panel">
      <span className="text-12" data-testid="about-korvane" data-installed={status.installed}>
        {status.installed ? translate("about.korvane.installed", { path: status.path }) : translate("about.korvane.missing")}
      </span>
      {status.installable ? (
        <Button reason={busy ? translate("about.korvane.wait") : null} onClick={change} data-testid="about-korvane-action">
          {status.installed ? translate("about.korvane.remove") : translate("about.korvane.install")}
        </Button>
      ) : (
        <pre className="text-12 font-mono" data-testid="about-korvane-linux">
          {translate("about.korvane.linux", { path: status.path })}
          {"\n"}
          {translate("about.korvane.alias")}
        </pre>
      )}
      {failure && (
        <p role="alert" className="text-12 text-danger-fg">
          {failure}
        </p>
      )}
      <div className="text-11.5 text-3">{translate("about.korvane.hint")}</div>
    </div>
  );
}
