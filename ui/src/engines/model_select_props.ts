// What a model selector shows for one engine: the choice, the listed models and the list's state.
import type { ModelsRecord } from "../base/store_state";

export interface ModelOption {
  id: string;
  label: string;
}

export interface ModelSelectProps {
  value: string | null;
  models: ModelOption[];
  status: string;
  reason: string | null;
  disabledReason: string | null;
  unverified: boolean;
}

/** The listed models that carry a text id; a model without a label is shown by its id. */
export function modelOptions(models: readonly unknown[]): ModelOption[] {
  const options: ModelOption[] = [];
  for (const model of models) {
    if (!model || typeof model !== "object") continue;
    const { id, label } = model as { id?: unknown; label?: unknown };
    if (typeof id !== "string" || id === "") continue;
    options.push({ id, label: typeof label === "string" && label !== "" ? label : id });
  }
  return options;
}

/**
 * The selector's props for an engine's models entry and the current choice. A disabled selector
 * still shows the choice it holds (a running session's model, a saved default); otherwise a choice
 * is unverified while the list is still loading or could not be read.
 */
export function modelSelectProps(entry: ModelsRecord, value: string | null, disabledReason: string | null): ModelSelectProps {
  return {
    value,
    models: modelOptions(entry.models),
    status: entry.status,
    reason: entry.reason || null,
    disabledReason: disabledReason || null,
    unverified: !disabledReason && value !== null && (entry.status === "loading" || entry.status === "error"),
  };
}
