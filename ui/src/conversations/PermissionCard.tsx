// A permission request with what the requested command would do and how risky it is.
import { useEffect, useRef, useState } from "react";
import { Button } from "../base/dialogs/Button";
import { translate } from "../base/translate";
import { focusUnlessTyping } from "./focus_rule";
import { classifyPermission } from "./permission_risk";

export interface PermissionEvent {
  request_id: string;
  tool: string;
  input_summary: string;
}

interface Props {
  request: PermissionEvent;
  pending: boolean;
  testCommand: string | null;
  onRespond: (requestId: string, decision: "allow" | "allow_session" | "deny") => void;
}

export function PermissionCard({ request, pending, testCommand, onRespond }: Props) {
  const tool = typeof request.tool === "string" ? request.tool : "";
  const summary = typeof request.input_summary === "string" ? request.input_summary : "";
  const { phrase, params, risk } = classifyPermission(tool, summary, testCommand);
  const [showCommand, setShowCommand] = useState(false);
  const allow = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    if (pending) focusUnlessTyping(allow.current);
  }, [pending, request.request_id]);

  return (
    <section className="permission-card card border rounded-sm" aria-label={translate("conv.permission.section", { tool })} data-risk={risk}>
      <div className="permission-warning" data-risk={risk}>
        <p className="font-semibold">{translate(`conv.phrase.${phrase}`, params)}</p>
        <span className="permission-risk text-11.5" data-testid="planejamento-permission-risk">
          {translate("conv.permission.risk", { risk: translate(`conv.risk.${risk}`) })}
        </span>
        <p className="text-12 text-2" data-testid="planejamento-permission-consequence">
          {translate(`conv.consequence.${risk}`)}
        </p>
      </div>
      <button type="button" className="link-button text-12" aria-expanded={showCommand} onClick={() => setShowCommand((shown) => !shown)}>
        {translate("conv.permission.show")}
      </button>
      {showCommand && (
        <pre className="permission-command font-mono text-12" data-testid="planejamento-permission-command">
          {`${tool}: ${summary}`}
        </pre>
      )}
      {pending ? (
        <div className="card-actions">
          <Button ref={allow} variant="primary" onClick={() => onRespond(request.request_id, "allow")}>
            {translate("conv.permission.allow")}
          </Button>
          <Button onClick={() => onRespond(request.request_id, "allow_session")}>{translate("conv.permission.allowSession")}</Button>
          <Button variant="ghost" onClick={() => onRespond(request.request_id, "deny")}>
            {translate("conv.permission.deny")}
          </Button>
        </div>
      ) : (
        <p className="text-12 text-3">{translate("conv.permission.answered")}</p>
      )}
    </section>
  );
}
