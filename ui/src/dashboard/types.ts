// Shapes of the dashboard's data: the metrics dataset read from the store, the Trello feeds, the
// preferences, and the computed view that the screen and the PDF report draw.

export type Currency = "USD" | "BRL";
export type Period = "7d" | "30d" | "90d" | "month";
export const PERIODS: readonly Period[] = ["7d", "30d", "90d", "month"];

export interface MetricsRun {
  id: number;
  project: string;
  runId: string;
  engine: string;
  model: string | null;
  cardId: string | null;
  startedAt: number;
  endedAt: number | null;
  status: string;
  tokensIn: number;
  tokensOut: number;
  tokensCacheRead: number;
  tokensCacheCreate: number;
  costUsd: number | null;
}

export interface MetricsSession {
  id: number;
  project: string;
  command: string;
  engine: string;
  model: string | null;
  cardId: string | null;
  startedAt: number;
  endedAt: number | null;
  tokens: unknown;
  costUsd: number | null;
}

export interface MetricsPhase {
  runRowId: number;
  num: number;
  title: string;
  status: string;
  attempt: number;
  model: string | null;
  effort: string | null;
}

export interface MetricsDataset {
  runs: MetricsRun[];
  sessions: MetricsSession[];
  phases: MetricsPhase[];
  projects: string[];
}

export interface BoardLabel {
  id: string;
  name: string;
  color: string | null;
}

export interface BoardMove {
  cardId: string;
  cardName: string;
  fromListId: string | null;
  toListId: string;
  date: number;
  memberName: string | null;
}

export interface BoardMoves {
  moves: BoardMove[];
  cards: Array<{ cardId: string; name: string; labels: BoardLabel[] }>;
  lists: Array<{ id: string; name: string }>;
}

export interface BoardFeed {
  boardId: string;
  moves: BoardMoves | null;
  doneListId: string | null;
  inProgressListId: string | null;
  flow: { rules?: Array<{ moment?: unknown; listId?: unknown }> } | null;
}

export interface Money {
  amount: number;
  currency: Currency;
}

export interface Slos {
  leadTimeDays: number;
  firstTrySuccessPct: number;
  costPerDelivery: Money;
  deliveriesPerPeriod: number;
}

export interface PainelPrefs {
  budget: Money | null;
  fxRate: number | null;
  slos: Slos;
  publishFailureDays: number;
}

export interface PainelFilters {
  period: Period;
  project: string | null;
  boardId: string;
  currency: Currency;
  engine?: string;
  model?: string;
}

export interface PainelInput {
  dataset: MetricsDataset;
  globalMonth: MetricsDataset;
  boards: BoardFeed[];
  trelloConnected: boolean;
  prefs: PainelPrefs;
  filters: PainelFilters;
  now: Date;
}

export type Reason =
  | "trello_not_connected"
  | "no_board"
  | "no_done_list"
  | "no_in_progress_list"
  | "trello_error"
  | "no_data"
  | "no_budget"
  | "no_fx_rate";

export type Outcome<T> = { ok: true; value: T } | { ok: false; reason: Reason };

export type Note = null | "not_filtered_by_engine" | "ignores_filters";

export interface Window {
  from: number;
  to: number;
}

export type Variation = { kind: "no_base" } | { kind: "absolute" | "percent" | "points"; delta: number };

export interface Goal {
  status: "none" | "unavailable" | "inside" | "outside";
  target: number | null;
  direction: "atMost" | "atLeast" | null;
}

export type KpiId = "deliveries" | "leadTime" | "firstTrySuccess" | "totalCost" | "costPerDelivery" | "budget";
export type KpiUnit = "count" | "days" | "pct" | "money";

export interface Kpi {
  id: KpiId;
  unit: KpiUnit;
  value: Outcome<number>;
  variation: Variation;
  sparkline: Array<number | null> | null;
  goal: Goal;
  note: Note;
}

export interface WeeksRecord {
  weeks: Array<{ window: Window; total: number; segments: Array<{ key: string; count: number }> }>;
  legend: Array<{ key: string; label: string | null; count: number; color: string | null }>;
  total: number;
}

export interface TimeStage {
  listId: string;
  name: string;
  hours: number;
  kind: "machine" | "human";
  pct: number;
}

export interface StagesRecord {
  stages: TimeStage[];
  machineHours: number;
  humanHours: number;
  humanPct: number;
  medianHours: number;
}

export interface CostPerDayRecord {
  series: Array<{ key: string; amount: number }>;
  days: Array<{ window: Window; total: number; segments: Array<{ key: string; amount: number }> }>;
  periodSpent: number;
  dailyBudget: Outcome<number>;
}

export interface EngineRow {
  model: string;
  engine: string;
  mainUse: string;
  executions: number;
  runs: number;
  tokens: { input: number; output: number; cache: number };
  costUsd: number;
  success: { finalized: number; finished: number; pct: number | null };
  p95Seconds: number | null;
  donePhases: number;
  costPerDonePhaseUsd: number | null;
  cost: Outcome<number>;
  costPerDonePhase: Outcome<number>;
}

export type PhaseType = "tests" | "planning" | "integration" | "code" | "other";

export type Recovery =
  | { kind: "no_incidents" }
  | { kind: "open"; open: number }
  | { kind: "median"; seconds: number; open: number };

export interface QualityBlock {
  rework: Outcome<{ count: number; total: number; pct: number }>;
  publishFailure: Outcome<{ failures: number; deliveries: number; pct: number }>;
  recovery: Outcome<Recovery>;
  retries: Array<{ type: PhaseType; count: number }>;
  note: Note;
}

export interface TopCard {
  cardId: string;
  name: string;
  named: boolean;
  costUsd: number;
  hours: number;
  retries: number;
  cost: Outcome<number>;
}

export type ActivityEvent =
  | { kind: "spec_generated"; date: number; project: string; sessionId: number }
  | { kind: "phase_repeated"; date: number; project: string; runId: string; num: number; title: string; attempt: number }
  | { kind: "phase_done"; date: number; project: string; runId: string; num: number; title: string }
  | { kind: "publish"; date: number; boardId: string; cardId: string; cardName: string; memberName: string | null };

export interface BudgetRecord {
  budget: number;
  spent: number;
  previousSpent: number;
  daysInMonth: number;
  daysElapsed: number;
  projection: number;
  alert: boolean;
  usedPct: number;
  daily: number;
  variationPct: number | null;
  sparkline: number[];
  ignoresFilters: true;
}

export interface PainelView {
  window: Window;
  previousWindow: Window;
  currency: Currency;
  kpis: Kpi[];
  deliveriesByWeek: { data: Outcome<WeeksRecord>; note: Note };
  timeSpent: { data: Outcome<StagesRecord>; note: Note };
  costPerDay: Outcome<CostPerDayRecord>;
  engines: Outcome<EngineRow[]>;
  quality: QualityBlock;
  topCards: Outcome<TopCard[]>;
  activity: Outcome<ActivityEvent[]>;
  budget: { data: Outcome<BudgetRecord>; note: Note };
  projects: string[];
}

export const ok = <T>(value: T): Outcome<T> => ({ ok: true, value });
export const fail = <T>(reason: Reason): Outcome<T> => ({ ok: false, reason });
