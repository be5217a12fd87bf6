// "Copiar": puts a text on the clipboard and says "copiado" for two seconds.
import { useEffect, useState } from "react";
import { copyText } from "../base/adapter";
import { Button } from "../base/dialogs/Button";
import { translate } from "../base/translate";

export const COPIED_FOR_MS = 2000;

export function CopyButton({ text }: { text: string }) {
  const [copied, setCopied] = useState(0);
  useEffect(() => {
    if (copied === 0) return;
    const timer = window.setTimeout(() => setCopied(0), COPIED_FOR_MS);
    return () => window.clearTimeout(timer);
  }, [copied]);
  const copy = async () => {
    if (await copyText(text).catch(() => false)) setCopied((count) => count + 1);
  };
  return (
    <Button variant="ghost" className="text-12" onClick={() => void copy()}>
      {copied > 0 ? translate("copy.done") : translate("copy.button")}
    </Button>
  );
}

/** A command shown in full with its copy button. */
export function CommandLine({ text }: { text: string }) {
  return (
    <div className="settings-command">
      <code className="text-12 font-mono">{text}</code>
      <CopyButton text={text} />
    </div>
  );
}
