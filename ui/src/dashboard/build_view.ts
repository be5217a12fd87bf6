// Builds the dashboard's view from its input: pure, no reads.
import { budgetRecord } from "./budget";
import { buildContext } from "./context";
import { costPerDay, enginesTable } from "./cost_blocks";
import { buildKpis } from "./indicators";
import { activity, quality, topCards } from "./quality_blocks";
import { deliveriesByWeek, timeSpent } from "./trello_blocks";
import type { PainelInput, PainelView } from "./types";

export function buildPainelView(input: PainelInput): PainelView {
  const context = buildContext(input);
  const budget = budgetRecord(context, input.globalMonth);
  return {
    window: context.window,
    previousWindow: context.previousWindow,
    currency: context.currency,
    kpis: buildKpis(context, budget),
    deliveriesByWeek: { data: deliveriesByWeek(context), note: context.engineNote },
    timeSpent: { data: timeSpent(context), note: context.engineNote },
    costPerDay: costPerDay(context),
    engines: enginesTable(context),
    quality: quality(context),
    topCards: topCards(context),
    activity: activity(context),
    budget: { data: budget, note: "ignores_filters" },
    projects: [...input.dataset.projects],
  };
}
