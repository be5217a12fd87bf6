// The dashboard's preferences: how stored values are read (invalid ones fall back to defaults)
// and the rules a value must meet before it is saved.
import type { Currency, Money, PainelPrefs, Slos } from "./types";

export const DEFAULT_SLOS: Slos = {
  leadTimeDays: 2,
  firstTrySuccessPct: 80,
  costPerDelivery: { amount: 40, currency: "BRL" },
  deliveriesPerPeriod: 6,
};
export const DEFAULT_PUBLISH_FAILURE_DAYS = 7;

type Obj = Record<string, unknown>;
const isObj = (value: unknown): value is Obj => typeof value === "object" && value !== null && !Array.isArray(value);
const positive = (value: unknown): value is number => typeof value === "number" && Number.isFinite(value) && value > 0;
const atLeastOne = (value: unknown): value is number => typeof value === "number" && Number.isInteger(value) && value >= 1;
const isCurrency = (value: unknown): value is Currency => value === "USD" || value === "BRL";

export function readMoney(value: unknown): Money | null {
  if (!isObj(value) || !positive(value.amount) || !isCurrency(value.currency)) return null;
  return { amount: value.amount, currency: value.currency };
}

export function readFxRate(value: unknown): number | null {
  return isObj(value) && positive(value.usdToBrl) ? value.usdToBrl : null;
}

/** The message key of the first goal rule the value breaks; null when all hold. */
export function slosProblem(value: unknown): string | null {
  if (!isObj(value)) return "painel.prefs.invalid.leadTime";
  if (!positive(value.leadTimeDays)) return "painel.prefs.invalid.leadTime";
  if (!positive(value.firstTrySuccessPct) || value.firstTrySuccessPct > 100) return "painel.prefs.invalid.firstTrySuccess";
  if (readMoney(value.costPerDelivery) === null) return "painel.prefs.invalid.costPerDelivery";
  if (!atLeastOne(value.deliveriesPerPeriod)) return "painel.prefs.invalid.deliveries";
  return null;
}

export function readSlos(value: unknown): Slos {
  if (!isObj(value) || slosProblem(value) !== null) return DEFAULT_SLOS;
  return {
    leadTimeDays: value.leadTimeDays as number,
    firstTrySuccessPct: value.firstTrySuccessPct as number,
    costPerDelivery: readMoney(value.costPerDelivery)!,
    deliveriesPerPeriod: value.deliveriesPerPeriod as number,
  };
}

export function readPublishFailureDays(value: unknown): number {
  return isObj(value) && atLeastOne(value.days) ? value.days : DEFAULT_PUBLISH_FAILURE_DAYS;
}

export function readListId(value: unknown): string | null {
  return isObj(value) && typeof value.listId === "string" && /^[A-Za-z0-9]{1,64}$/.test(value.listId) ? value.listId : null;
}

/** A non-empty `listId` or `boardId` member, as the Trello views store them. */
export function readNonEmpty(value: unknown, member: "listId" | "boardId"): string | null {
  return isObj(value) && typeof value[member] === "string" && value[member] !== "" ? (value[member] as string) : null;
}

export function readPainelPrefs(stored: { budget: unknown; fxRate: unknown; slos: unknown; publishFailureDays: unknown }): PainelPrefs {
  return {
    budget: readMoney(stored.budget),
    fxRate: readFxRate(stored.fxRate),
    slos: readSlos(stored.slos),
    publishFailureDays: readPublishFailureDays(stored.publishFailureDays),
  };
}

/** The message key of a value that may not be saved under the key; null when it may (null always may). */
export function prefProblem(key: string, value: unknown): string | null {
  if (value === null) return null;
  switch (key) {
    case "painel.budget":
      return readMoney(value) ? null : "painel.prefs.invalid.budget";
    case "painel.fxRate":
      return readFxRate(value) !== null ? null : "painel.prefs.invalid.fxRate";
    case "painel.slos":
      return slosProblem(value);
    case "painel.publishFailureDays":
      return isObj(value) && atLeastOne(value.days) ? null : "painel.prefs.invalid.publishFailureDays";
  }
  if (key.startsWith("trello.inProgressList:")) {
    if (!/^[A-Za-z0-9]{1,64}$/.test(key.slice("trello.inProgressList:".length))) return "painel.prefs.invalid.board";
    return readListId(value) !== null ? null : "painel.prefs.invalid.inProgressList";
  }
  return null;
}

/** Converts an amount between currencies with the rate in BRL per USD; null when it cannot. */
export function convert(amount: number, from: Currency, to: Currency, fxRate: number | null): number | null {
  if (from === to) return amount;
  if (!positive(fxRate)) return null;
  return from === "USD" ? amount * fxRate : amount / fxRate;
}
