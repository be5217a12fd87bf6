// The settings section of the dashboard: month budget, exchange rate, goals, the publish-failure
// window and each saved board's in-progress list. Only changed entries are written.
import { useEffect, useRef, useState, type ReactNode } from "react";
import { FieldBlock } from "../base/controls/FieldBlock";
import { errorText, invokeCommand } from "../base/adapter";
import { Button } from "../base/dialogs/Button";
import { Select } from "../base/controls/Select";
import { uiStore } from "../base/store";
import { translate } from "../base/translate";
import { SectionHeader } from "../base/controls/settings_controls";
import { mainProjectOf } from "../runs";
import { formEntries, hasErrors, type BudgetForm, type FieldErrors } from "./budget_form";
import { knownBoardNames } from "./painel_actions";
import { DEFAULT_PUBLISH_FAILURE_DAYS, DEFAULT_SLOS, readFxRate, readListId, readMoney, readPublishFailureDays, slosProblem } from "./prefs";
import { boardNames, projectBoards, readPreferenceOrNull } from "./trello_feeds";
import type { Currency, Slos } from "./types";

interface BoardLists {
  id: string;
  name: string;
  state: "loading" | "ready" | "error";
  lists: Array<{ id: string; name: string }>;
}

const text = (n: number) => String(n);

/** The JSON text of each stored value as read (null when absent): what a save compares against. */
type StoredTexts = Map<string, string>;

async function loadForm(): Promise<{ form: BudgetForm; boards: BoardLists[]; stored: StoredTexts }> {
  const [budget, fxRate, slos, days] = await Promise.all(["painel.budget", "painel.fxRate", "painel.slos", "painel.publishFailureDays"].map(readPreferenceOrNull));
  const state = uiStore.getState();
  const projects = [...new Set([state.project.current?.path, ...state.project.recent, ...state.painel.projects].filter((p): p is string => typeof p === "string").map(mainProjectOf))];
  const boardIds = await projectBoards(projects);
  const names = knownBoardNames() ?? (boardIds.length > 0 ? await boardNames(boardIds) : new Map<string, string>());
  const inProgressStored = await Promise.all(boardIds.map((id) => readPreferenceOrNull(`trello.inProgressList:${id}`)));
  const inProgress = inProgressStored.map((value) => readListId(value) ?? "");
  const stored: StoredTexts = new Map([
    ["painel.budget", JSON.stringify(budget ?? null)],
    ["painel.fxRate", JSON.stringify(fxRate ?? null)],
    ["painel.slos", JSON.stringify(slos ?? null)],
    ["painel.publishFailureDays", JSON.stringify(days ?? null)],
    ...boardIds.map((id, i): [string, string] => [`trello.inProgressList:${id}`, JSON.stringify(inProgressStored[i] ?? null)]),
  ]);
  const money = readMoney(budget);
  const goals: Slos = slosProblem(slos) === null ? (slos as Slos) : DEFAULT_SLOS;
  return {
    form: {
      budgetAmount: money ? text(money.amount) : "",
      budgetCurrency: money?.currency ?? "USD",
      fxRate: readFxRate(fxRate) === null ? "" : text(readFxRate(fxRate)!),
      leadTimeDays: text(goals.leadTimeDays),
      firstTrySuccessPct: text(goals.firstTrySuccessPct),
      costAmount: text(goals.costPerDelivery.amount),
      costCurrency: goals.costPerDelivery.currency,
      deliveries: text(goals.deliveriesPerPeriod),
      publishFailureDays: text(days === null ? DEFAULT_PUBLISH_FAILURE_DAYS : readPublishFailureDays(days)),
      inProgress: Object.fromEntries(boardIds.map((id, i) => [id, inProgress[i]])),
    },
    boards: boardIds.map((id) => ({ id, name: names.get(id) ?? id, state: "loading", lists: [] })),
    stored,
  };
}

async function readLists(boardId: string): Promise<Array<{ id: string; name: string }>> {
  const board = await invokeCommand<{ lists?: Array<{ id?: unknown; name?: unknown; pos?: unknown }> } | null>("trello_board", { boardId });
  return (board?.lists ?? [])
    .filter((list): list is { id: string; name: string; pos: unknown } => typeof list.id === "string" && typeof list.name === "string")
    .sort((a, b) => (Number(a.pos) || 0) - (Number(b.pos) || 0))
    .map((list) => ({ id: list.id, name: list.name }));
}

function Field({ label, hint, error, children }: { label: string; hint?: string; error?: string; children: ReactNode }) {
  return (
    <div className="settings-row border-subtle">
      <div className="settings-row-text">
        <div className="text-13 font-medium text-strong">{label}</div>
        {hint && <div className="text-12 text-3">{hint}</div>}
        {error && (
          <div role="alert" className="text-12 field-error">
            {translate(error)}
          </div>
        )}
      </div>
      <div className="settings-row-control settings-inline">{children}</div>
    </div>
  );
}

const CURRENCIES = (["USD", "BRL"] as Currency[]).map((c) => ({ value: c, label: translate(`painel.currency.${c}`) }));

export function BudgetSettingsSection() {
  const [form, setForm] = useState<BudgetForm | null>(null);
  const [boards, setBoards] = useState<BoardLists[]>([]);
  const [errors, setErrors] = useState<FieldErrors>({});
  const [saving, setSaving] = useState(false);
  const [message, setMessage] = useState<{ error: boolean; text: string } | null>(null);
  const saved = useRef(new Map<string, string>());

  useEffect(() => {
    let live = true;
    void loadForm().then(({ form: loaded, boards: found, stored }) => {
      if (!live) return;
      saved.current = stored;
      setForm(loaded);
      setBoards(found);
      for (const board of found) {
        readLists(board.id).then(
          (lists) => live && setBoards((all) => all.map((b) => (b.id === board.id ? { ...b, state: "ready", lists } : b))),
          () => live && setBoards((all) => all.map((b) => (b.id === board.id ? { ...b, state: "error" } : b))),
        );
      }
    });
    return () => {
      live = false;
    };
  }, []);

  const header = <SectionHeader title={translate("painel.settings.title")} subtitle={translate("painel.settings.subtitle")} />;
  if (!form) {
    return (
      <section className="settings-section budget-settings" data-testid="settings-budget">
        {header}
        <p role="status" className="text-13 text-2">
          {translate("painel.loading")}
        </p>
      </section>
    );
  }
  const set = (patch: Partial<BudgetForm>) => setForm({ ...form, ...patch });
  const input = (name: keyof BudgetForm, label: string) => (
    <FieldBlock>
      <input type="text" inputMode="decimal" aria-label={label} value={form[name] as string} onChange={(e) => set({ [name]: e.target.value })} />
    </FieldBlock>
  );

  const save = async () => {
    const { entries, errors: found } = formEntries(form);
    setErrors(found);
    setMessage(null);
    if (hasErrors(found)) return;
    setSaving(true);
    try {
      for (const [key, value] of entries) {
        const json = JSON.stringify(value);
        if (saved.current.get(key) === json) continue;
        await invokeCommand("prefs_set", { key, value });
        saved.current.set(key, json);
      }
      setMessage({ error: false, text: translate("painel.settings.saved") });
    } catch (error) {
      setMessage({ error: true, text: translate("painel.settings.saveFailed", { message: errorText(error).replace(/^invalid_pref:\s*/, "") }) });
    } finally {
      setSaving(false);
    }
  };

  return (
    <section className="settings-section budget-settings" data-testid="settings-budget">
      {header}
      <div className="settings-card">
        <h3 className="text-13 font-semibold text-strong">{translate("painel.settings.budgetCard")}</h3>
        <Field label={translate("painel.settings.budget")} hint={translate("painel.settings.budgetHint")} error={errors.budget}>
          {input("budgetAmount", translate("painel.settings.budget"))}
          <Select aria-label={translate("painel.settings.budgetCurrency")} value={form.budgetCurrency} options={CURRENCIES} onChange={(e) => set({ budgetCurrency: e.target.value as Currency })} />
        </Field>
        <Field label={translate("painel.settings.fxRate")} hint={translate("painel.settings.fxRateHint")} error={errors.fxRate}>
          {input("fxRate", translate("painel.settings.fxRate"))}
        </Field>
      </div>
      <div className="settings-card">
        <h3 className="text-13 font-semibold text-strong">{translate("painel.settings.goalsCard")}</h3>
        {errors.goals && (
          <p role="alert" className="text-12 field-error">
            {translate(errors.goals)}
          </p>
        )}
        <Field label={translate("painel.settings.leadTime")}>{input("leadTimeDays", translate("painel.settings.leadTime"))}</Field>
        <Field label={translate("painel.settings.firstTry")}>{input("firstTrySuccessPct", translate("painel.settings.firstTry"))}</Field>
        <Field label={translate("painel.settings.costPerDelivery")}>
          {input("costAmount", translate("painel.settings.costPerDelivery"))}
          <Select aria-label={translate("painel.settings.costCurrency")} value={form.costCurrency} options={CURRENCIES} onChange={(e) => set({ costCurrency: e.target.value as Currency })} />
        </Field>
        <Field label={translate("painel.settings.deliveries")}>{input("deliveries", translate("painel.settings.deliveries"))}</Field>
        <Field label={translate("painel.settings.publishFailureDays")} hint={translate("painel.settings.publishFailureHint")} error={errors.publishFailureDays}>
          {input("publishFailureDays", translate("painel.settings.publishFailureDays"))}
        </Field>
      </div>
      <div className="settings-card">
        <h3 className="text-13 font-semibold text-strong">{translate("painel.settings.inProgressCard")}</h3>
        <p className="text-12 text-3">{translate("painel.settings.inProgressHint")}</p>
        {boards.length === 0 ? (
          <p className="text-12 text-2">{translate("painel.settings.noBoards")}</p>
        ) : (
          boards.map((board) => {
            const chosen = form.inProgress[board.id] ?? "";
            const lists = chosen && !board.lists.some((l) => l.id === chosen) ? [...board.lists, { id: chosen, name: chosen }] : board.lists;
            return (
              <Field key={board.id} label={board.name} error={errors.boards?.[board.id]}>
                <Select
                  aria-label={translate("painel.settings.inProgressSelect", { board: board.name })}
                  disabled={board.state === "loading"}
                  value={chosen}
                  options={
                    board.state === "loading"
                      ? [{ value: chosen, label: translate("painel.settings.loadingLists") }]
                      : [{ value: "", label: translate("painel.settings.notConfigured") }, ...lists.map((l) => ({ value: l.id, label: l.name }))]
                  }
                  onChange={(e) => set({ inProgress: { ...form.inProgress, [board.id]: e.target.value } })}
                />
                {board.state === "error" && <span className="text-12 field-error">{translate("painel.settings.listsFailed")}</span>}
              </Field>
            );
          })
        )}
      </div>
      <div className="settings-inline">
        <Button variant="primary" disabled={saving} onClick={() => void save()}>
          {translate(saving ? "painel.settings.saving" : "painel.settings.save")}
        </Button>
        {message && (
          <span role={message.error ? "alert" : "status"} className={`text-12 ${message.error ? "field-error" : "text-2"}`}>
            {message.text}
          </span>
        )}
      </div>
    </section>
  );
}
