// The project base's vocabulary: its four steps, their titles, and the summary of a report.
import { translate } from "../base/translate";

export const initStepIds = ["project-description", "user-stories", "database-schema", "project-phases"] as const;

export interface InitStep {
  id: string;
  file: string;
  status: string;
  staleInputs: string[];
}

export function defaultInitSteps(): InitStep[] {
  return initStepIds.map((id) => ({ id, file: `.spec/init/${id}.md`, status: "ausente", staleInputs: [] }));
}

/** The steps of a report as the core sent them; anything malformed is read as an empty field. */
export function readInitSteps(value: unknown[] | null): InitStep[] | null {
  if (value === null) return null;
  return value.map((raw) => {
    const step = (raw ?? {}) as Partial<Record<keyof InitStep, unknown>>;
    return {
      id: typeof step.id === "string" ? step.id : "",
      file: typeof step.file === "string" ? step.file : "",
      status: typeof step.status === "string" ? step.status : "",
      staleInputs: Array.isArray(step.staleInputs) ? step.staleInputs.filter((input): input is string => typeof input === "string") : [],
    };
  });
}

const READY = new Set(["presente", "presente (sem stamp)"]);

export function isStepId(id: string): boolean {
  return (initStepIds as readonly string[]).includes(id);
}

/** The home screen's short title of a step. */
export function baseStepTitle(id: string): string {
  return isStepId(id) ? translate(`home.base.step.${id}`) : id;
}

/** The composer's title of a step. */
export function initStepTitle(step: { id: string }): string {
  return isStepId(step.id) ? translate(`init.step.${step.id}`) : step.id;
}

/** The index of the first missing or stale step; null when there is none. */
export function nextInitStepIndex(steps: readonly InitStep[]): number | null {
  const index = steps.findIndex((step) => step.status === "ausente" || step.status === "stale");
  return index < 0 ? null : index;
}

/** A stale input's label: a step document's title, else the path as it is. */
export function staleInputLabel(input: string): string {
  const segment = input.slice(input.lastIndexOf("/") + 1).replace(/\.md$/, "");
  return isStepId(segment) ? baseStepTitle(segment) : input;
}

export function baseCause(step: InitStep): string {
  return translate("home.base.cause", { inputs: step.staleInputs.map(staleInputLabel).join(", ") });
}

export type BaseSummary =
  | { kind: "loading" }
  | { kind: "stale"; steps: InitStep[]; ready: number; total: number }
  | { kind: "missing"; steps: InitStep[]; ready: number; total: number }
  | { kind: "ready"; total: number };

export function baseSummary(steps: readonly InitStep[] | null): BaseSummary {
  if (steps === null) return { kind: "loading" };
  const ready = steps.filter((step) => READY.has(step.status)).length;
  const total = steps.length;
  const stale = steps.filter((step) => step.status === "stale");
  if (stale.length > 0) return { kind: "stale", steps: stale, ready, total };
  const missing = steps.filter((step) => step.status === "ausente");
  if (missing.length > 0) return { kind: "missing", steps: missing, ready, total };
  return { kind: "ready", total };
}

/** The strip's one-line text of a summary. */
export function stripText(summary: BaseSummary): string {
  switch (summary.kind) {
    case "loading":
      return translate("home.base.status.loading");
    case "ready":
      return translate("home.base.strip.ready", { total: summary.total });
    case "missing":
      return translate("home.base.strip.missing", { steps: summary.steps.map((step) => baseStepTitle(step.id)).join(", ") });
    case "stale": {
      const steps = summary.steps.map((step) => baseStepTitle(step.id)).join(", ");
      const only = summary.steps.length === 1 ? summary.steps[0] : null;
      if (only && only.staleInputs.length > 0) return translate("home.base.strip.staleCause", { steps, cause: baseCause(only) });
      return translate("home.base.strip.stale", { steps });
    }
  }
}
