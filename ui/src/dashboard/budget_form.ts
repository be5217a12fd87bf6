// The budget settings' form: values as typed, turned into the preference entries to save, with
// the message of each field that cannot be saved.
import { prefProblem } from "./prefs";
import type { Currency } from "./types";

export interface BudgetForm {
  budgetAmount: string;
  budgetCurrency: Currency;
  fxRate: string;
  leadTimeDays: string;
  firstTrySuccessPct: string;
  costAmount: string;
  costCurrency: Currency;
  deliveries: string;
  publishFailureDays: string;
  /** Board id to in-progress list id ("" for none). */
  inProgress: Record<string, string>;
}

/** A typed number: trimmed, the first "," read as "."; null when empty; NaN when not a number. */
export function parseNumber(text: string): number | null {
  const trimmed = text.trim();
  if (trimmed === "") return null;
  const normal = trimmed.replace(",", ".");
  return /^[+-]?(\d+(\.\d*)?|\.\d+)$/.test(normal) ? Number(normal) : Number.NaN;
}

export type FieldErrors = Partial<Record<"budget" | "fxRate" | "goals" | "publishFailureDays", string>> & { boards?: Record<string, string> };

export interface FormEntries {
  entries: Array<[string, unknown]>;
  errors: FieldErrors;
}

const numberOrNaN = (text: string) => parseNumber(text) ?? Number.NaN;

/** The entries to save, or the messages (catalogue keys) that stop the save. */
export function formEntries(form: BudgetForm): FormEntries {
  const errors: FieldErrors = {};
  const budgetAmount = parseNumber(form.budgetAmount);
  const fxRate = parseNumber(form.fxRate);
  if (Number.isNaN(budgetAmount)) errors.budget = "painel.settings.invalidNumber";
  if (Number.isNaN(fxRate)) errors.fxRate = "painel.settings.invalidNumber";
  const entries: Array<[string, unknown]> = [
    ["painel.budget", budgetAmount === null ? null : { amount: budgetAmount, currency: form.budgetCurrency }],
    ["painel.fxRate", fxRate === null ? null : { usdToBrl: fxRate }],
    [
      "painel.slos",
      {
        leadTimeDays: numberOrNaN(form.leadTimeDays),
        firstTrySuccessPct: numberOrNaN(form.firstTrySuccessPct),
        costPerDelivery: { amount: numberOrNaN(form.costAmount), currency: form.costCurrency },
        deliveriesPerPeriod: numberOrNaN(form.deliveries),
      },
    ],
    ["painel.publishFailureDays", { days: numberOrNaN(form.publishFailureDays) }],
    ...Object.entries(form.inProgress).map(([boardId, listId]): [string, unknown] => [`trello.inProgressList:${boardId}`, listId === "" ? null : { listId }]),
  ];
  for (const [key, value] of entries) {
    const problem = prefProblem(key, value);
    if (!problem) continue;
    if (key === "painel.budget") errors.budget ??= problem;
    else if (key === "painel.fxRate") errors.fxRate ??= problem;
    else if (key === "painel.slos") errors.goals = problem;
    else if (key === "painel.publishFailureDays") errors.publishFailureDays = problem;
    else (errors.boards ??= {})[key.slice("trello.inProgressList:".length)] = problem;
  }
  return { entries, errors };
}

export const hasErrors = (errors: FieldErrors): boolean => Object.keys(errors).length > 0;
