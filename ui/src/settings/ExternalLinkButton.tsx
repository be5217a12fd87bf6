// A button that opens one of the product's pages in the browser; only the latest click's failure shows.
import { useRef, useState } from "react";
import { Button, type ButtonVariant } from "../base/dialogs/Button";
import { translate } from "../base/translate";
import { openExternal } from "./product_links";

export function ExternalLinkButton({ url, label, variant = "secondary" }: { url: string; label: string; variant?: ButtonVariant }) {
  const [failed, setFailed] = useState(false);
  const latest = useRef(0);
  const open = () => {
    const attempt = ++latest.current;
    setFailed(false);
    openExternal(url).catch(() => {
      if (attempt === latest.current) setFailed(true);
    });
  };
  return (
    <div className="settings-link">
      <Button variant={variant} onClick={open}>
        {label}
      </Button>
      {failed && (
        <p role="alert" className="text-12 text-danger-fg">
          {translate("links.failed")}
        </p>
      )}
    </div>
  );
}
