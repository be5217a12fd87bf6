// The dashboard's filters: period, project, board, engine or model, and currency.
import { SegmentedControl } from "../base/controls/SegmentedControl";
import { Select, type SelectOption } from "../base/controls/Select";
import { useUiState } from "../base/store";
import { translate } from "../base/translate";
import { projectName } from "../base/format";
import { changePainelCurrency, changePainelFilters } from "./painel_actions";
import { PERIODS, type Currency, type PainelView } from "./types";

const sorted = (values: Iterable<string>) => [...new Set(values)].sort();

/** The engine/model options: engines of the table and the filter's, then the models that differ from their engine. */
export function engineOptions(view: PainelView | null, engine?: string, model?: string): SelectOption[] {
  const rows = view?.engines.ok ? view.engines.value : [];
  const engines = sorted([...rows.map((row) => row.engine), ...(engine ? [engine] : [])]);
  const models = sorted([...rows.filter((row) => row.model !== row.engine).map((row) => row.model), ...(model ? [model] : [])]);
  return [
    { value: "", label: translate("painel.filter.allEngines") },
    ...engines.map((e) => ({ value: `engine:${e}`, label: translate("painel.filter.engineOption", { engine: e }) })),
    ...models.map((m) => ({ value: `model:${m}`, label: translate("painel.filter.modelOption", { model: m }) })),
  ];
}

/** Choosing a model clears the engine and the reverse. */
export function engineChoice(value: string): { engine: string; model: string } {
  if (value.startsWith("engine:")) return { engine: value.slice(7), model: "" };
  if (value.startsWith("model:")) return { engine: "", model: value.slice(6) };
  return { engine: "", model: "" };
}

export function PainelFilterBar() {
  const filters = useUiState((state) => state.painel.filters);
  const projects = useUiState((state) => state.painel.projects);
  const boards = useUiState((state) => state.painel.boards);
  const view = useUiState((state) => state.painel.view);
  const projectList = filters.project && !projects.includes(filters.project) ? [filters.project, ...projects] : projects;
  const engineValue = filters.model ? `model:${filters.model}` : filters.engine ? `engine:${filters.engine}` : "";
  return (
    <div role="group" aria-label={translate("painel.filters")} className="painel-filters">
      <Select
        size="sm"
        aria-label={translate("painel.filter.period")}
        value={filters.period}
        options={PERIODS.map((p) => ({ value: p, label: translate(`painel.period.${p}`) }))}
        onChange={(e) => void changePainelFilters({ period: e.target.value as (typeof PERIODS)[number] })}
      />
      <Select
        size="sm"
        aria-label={translate("painel.filter.project")}
        value={filters.project ?? ""}
        options={[{ value: "", label: translate("painel.filter.allProjects") }, ...projectList.map((p) => ({ value: p, label: projectName(p), title: p }))]}
        onChange={(e) => void changePainelFilters({ project: e.target.value === "" ? null : e.target.value })}
      />
      <Select
        size="sm"
        aria-label={translate("painel.filter.board")}
        value={filters.boardId}
        options={[{ value: "all", label: translate("painel.filter.allBoards") }, ...boards.map((b) => ({ value: b.id, label: b.name }))]}
        onChange={(e) => void changePainelFilters({ boardId: e.target.value })}
      />
      <Select
        size="sm"
        aria-label={translate("painel.filter.engine")}
        value={engineValue}
        options={engineOptions(view, filters.engine, filters.model)}
        onChange={(e) => void changePainelFilters(engineChoice(e.target.value))}
      />
      <SegmentedControl
        label={translate("painel.filter.currency")}
        mode="radio"
        value={filters.currency}
        items={(["USD", "BRL"] as Currency[]).map((c) => ({ value: c, label: translate(`painel.currency.${c}`) }))}
        onChange={(value) => void changePainelCurrency(value as Currency)}
      />
    </div>
  );
}
