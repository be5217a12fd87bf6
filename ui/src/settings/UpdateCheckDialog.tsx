// "Verificar atualizações": checks once on opening (telling every window of what it finds), shows
// the result, and can try again. A result that arrives after a newer attempt or after closing is dropped.
import { useCallback, useEffect, useRef, useState } from "react";
import { appVersion } from "../base/adapter";
import { Button } from "../base/dialogs/Button";
import { Dialog } from "../base/dialogs/Dialog";
import { translate } from "../base/translate";
import { ExternalLinkButton } from "./ExternalLinkButton";
import { PRODUCT_LINKS } from "./product_links";
import { checkForUpdate, classifyUpdateCheck, type UpdateCheckResult } from "./update_flow";

type DialogState = { state: "buscando" } | UpdateCheckResult;

const STATE_NAMES: Record<DialogState["state"], string> = {
  buscando: "buscando",
  upToDate: "atualizado",
  available: "disponivel",
  error: "erro",
};

export function UpdateCheckDialog({ onClose }: { onClose: () => void }) {
  const [result, setResult] = useState<DialogState>({ state: "buscando" });
  const [version, setVersion] = useState<string | null>(null);
  const attempt = useRef(0);
  const check = useCallback(() => {
    const current = ++attempt.current;
    setResult({ state: "buscando" });
    checkForUpdate(true).then((outcome) => {
      if (current === attempt.current) setResult(classifyUpdateCheck(outcome));
    });
  }, []);
  useEffect(() => {
    check();
    appVersion().then(setVersion, () => setVersion(null));
    return () => {
      attempt.current += 1;
    };
  }, [check]);
  const unknown = translate("update.unknown");
  return (
    <Dialog
      title={translate("updates.check")}
      onClose={onClose}
      testId="update-check-dialog"
      kind="update-check"
      state={STATE_NAMES[result.state]}
      footer={<Button onClick={onClose}>{translate("settings.close")}</Button>}
    >
      {result.state === "buscando" && (
        <p className="text-13" role="status">
          <span className="spinner" aria-hidden="true" /> {translate("update.dialog.searching")}
        </p>
      )}
      {result.state === "upToDate" && <p className="text-13">{translate("update.dialog.upToDate")}</p>}
      {result.state === "available" && (
        <>
          <dl className="update-versions text-13">
            <dt>{translate("update.dialog.installed")}</dt>
            <dd>{version ?? unknown}</dd>
            <dt>{translate("update.dialog.available")}</dt>
            <dd data-testid="update-available-version">{result.version ?? unknown}</dd>
          </dl>
          <ExternalLinkButton url={PRODUCT_LINKS.download} label={translate("update.dialog.download")} variant="primary" />
        </>
      )}
      {result.state === "error" && (
        <>
          <p className="text-13">{translate("update.dialog.error")}</p>
          <p className="text-12 text-3" data-testid="update-check-reason">
            {result.reason}
          </p>
          <Button onClick={check}>{translate("update.dialog.retry")}</Button>
        </>
      )}
    </Dialog>
  );
}
