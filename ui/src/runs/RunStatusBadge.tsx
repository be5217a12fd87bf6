// A run's display status as a small pill with a dot.
import { translate } from "../shell/translate";
import type { RunDisplayStatus } from "./run_history";

const TONES: Record<RunDisplayStatus, string> = {
  concluida: "success",
  falhou: "danger",
  "em-andamento": "accent",
  "nao-iniciou": "neutral",
  cancelada: "neutral",
};

export function RunStatusBadge({ status }: { status: RunDisplayStatus }) {
  return (
    <span className="status-pill rounded-full text-11" data-status={status} data-tone={TONES[status]}>
      <span className="status-dot" aria-hidden="true" />
      {translate(`status.${status}`)}
    </span>
  );
}
