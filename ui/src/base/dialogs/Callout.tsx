// A notice box in one of three variants, with optional actions and details behind a toggle.
import { useId, useState, type ReactNode } from "react";
import { translate } from "../translate";

export type CalloutVariant = "info" | "warning" | "autonomous";

export interface CalloutProps {
  variant: CalloutVariant;
  title: ReactNode;
  body?: ReactNode;
  actions?: ReactNode;
  details?: ReactNode;
  detailsLabel?: string;
  role?: string;
  testId?: string;
}

const ICONS: Record<CalloutVariant, string> = { info: "i", warning: "!", autonomous: "◆" };

export function Callout({ variant, title, body, actions, details, detailsLabel, role = "note", testId }: CalloutProps) {
  const titleId = useId();
  const detailsId = useId();
  const [expanded, setExpanded] = useState(false);
  const titleIsText = typeof title === "string";
  return (
    <div
      className={`callout callout-${variant}`}
      role={role}
      aria-labelledby={titleIsText ? titleId : undefined}
      data-variant={variant}
      data-testid={testId}
    >
      <span className="callout-icon" aria-hidden="true">
        {ICONS[variant]}
      </span>
      <div className="callout-content">
        <div className="callout-title font-medium" id={titleId}>
          {title}
        </div>
        {body !== undefined && <div className="callout-body">{body}</div>}
        {details !== undefined && (
          <>
            <button
              type="button"
              className="callout-toggle"
              aria-expanded={expanded}
              aria-controls={detailsId}
              onClick={() => setExpanded((open) => !open)}
            >
              {detailsLabel ?? translate("callout.details")}
            </button>
            <div id={detailsId} className="callout-details" hidden={!expanded}>
              {details}
            </div>
          </>
        )}
      </div>
      {actions !== undefined && <div className="callout-actions">{actions}</div>}
    </div>
  );
}
