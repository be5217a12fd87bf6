// The board's automation editor: the done list, the rules, and the form that adds one.
import { useEffect, useId, useState, type FormEvent } from "react";
import { Button } from "../base/dialogs/Button";
import { useUiState } from "../base/store";
import { translate } from "../base/translate";
import { addRule, loadFlow, removeRule, ruleKey } from "./automation_actions";
import { saveDoneList } from "./board_actions";
import { commandLabel, momentLabel, ruleSentence } from "./flow_labels";
import { FLOW_COMMANDS, FLOW_MOMENTS, type FlowCommand, type FlowMoment, type Rule } from "./trello_state";
import type { TrelloList } from "./trello_types";

export function DoneListSetting({ boardId, lists }: { boardId: string; lists: TrelloList[] }) {
  const fieldId = useId();
  const doneList = useUiState((state) => state.trello.doneList);
  const value = doneList?.boardId === boardId && doneList.listId && lists.some((list) => list.id === doneList.listId) ? doneList.listId : "";
  return (
    <div className="trello-done-config" data-testid="trello-done-config">
      <h4 className="text-12 font-semibold text-strong">{translate("trello.done.title")}</h4>
      <label htmlFor={fieldId} className="text-12">
        {translate("trello.done.field")}
      </label>
      <select
        id={fieldId}
        className="trello-input"
        data-testid="trello-done-select"
        value={value}
        onChange={(event) => void saveDoneList(boardId, event.target.value === "" ? null : event.target.value)}
      >
        <option value="">{translate("trello.done.none")}</option>
        {lists.map((list) => (
          <option key={list.id} value={list.id}>
            {list.name}
          </option>
        ))}
      </select>
      <p className="text-11 text-3">{translate("trello.done.hint")}</p>
    </div>
  );
}

function firstFreeMoment(command: FlowCommand, taken: Set<string>): FlowMoment | null {
  return FLOW_MOMENTS.find((moment) => !taken.has(ruleKey({ command, moment }))) ?? null;
}

export function RuleForm({ boardId, lists, rules, onDone }: { boardId: string; lists: TrelloList[]; rules: Rule[]; onDone: () => void }) {
  const ids = { command: useId(), moment: useId(), list: useId() };
  const taken = new Set(rules.map(ruleKey));
  const [command, setCommand] = useState<FlowCommand>("init");
  const [moment, setMoment] = useState<FlowMoment>(() => firstFreeMoment("init", taken) ?? "started");
  const [listId, setListId] = useState(lists[0]?.id ?? "");
  const [saving, setSaving] = useState(false);
  const free = !taken.has(ruleKey({ command, moment }));
  const canSave = free && lists.some((list) => list.id === listId) && !saving;

  const changeCommand = (next: FlowCommand) => {
    setCommand(next);
    if (taken.has(ruleKey({ command: next, moment }))) {
      const other = firstFreeMoment(next, taken);
      if (other) setMoment(other);
    }
  };
  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!canSave) return;
    setSaving(true);
    const added = await addRule(boardId, { command, moment, listId });
    setSaving(false);
    if (added) onDone();
  };
  return (
    <form className="trello-rule-form" aria-label={translate("trello.flow.add")} onSubmit={submit} data-testid="trello-rule-form">
      <label htmlFor={ids.command} className="text-12">
        {translate("trello.flow.field.command")}
      </label>
      <select id={ids.command} className="trello-input" value={command} onChange={(event) => changeCommand(event.target.value as FlowCommand)}>
        {FLOW_COMMANDS.map((item) => (
          <option key={item} value={item}>
            {commandLabel(item)}
          </option>
        ))}
      </select>
      <label htmlFor={ids.moment} className="text-12">
        {translate("trello.flow.field.moment")}
      </label>
      <select id={ids.moment} className="trello-input" value={moment} onChange={(event) => setMoment(event.target.value as FlowMoment)}>
        {FLOW_MOMENTS.map((item) => {
          const used = taken.has(ruleKey({ command, moment: item }));
          return (
            <option key={item} value={item} disabled={used}>
              {used ? `${momentLabel(item)} — ${translate("trello.flow.pairUsed")}` : momentLabel(item)}
            </option>
          );
        })}
      </select>
      <label htmlFor={ids.list} className="text-12">
        {translate("trello.flow.field.list")}
      </label>
      <select id={ids.list} className="trello-input" value={listId} onChange={(event) => setListId(event.target.value)}>
        {lists.map((list) => (
          <option key={list.id} value={list.id}>
            {list.name}
          </option>
        ))}
      </select>
      <div className="trello-form-actions">
        <Button type="submit" variant="primary" disabled={!canSave}>
          {translate("trello.flow.save")}
        </Button>
        <Button onClick={onDone}>{translate("trello.flow.cancel")}</Button>
      </div>
    </form>
  );
}

export function FlowEditor({ boardId, boardName, lists, onClose }: { boardId: string; boardName: string; lists: TrelloList[]; onClose: () => void }) {
  const flow = useUiState((state) => state.trelloAutomation.flow);
  const [adding, setAdding] = useState(false);
  useEffect(() => {
    setAdding(false);
    void loadFlow(boardId);
  }, [boardId]);
  const mine = flow.boardId === boardId;
  const rules = mine ? flow.rules : [];
  const loading = !mine || flow.loading;
  return (
    <section className="trello-flow-editor bg-card rounded-md" data-testid="trello-flow-editor" aria-label={translate("trello.flow.title", { board: boardName })}>
      <header className="trello-flow-header">
        <h3 className="text-13 font-semibold text-strong">{translate("trello.flow.title", { board: boardName })}</h3>
        <Button variant="ghost" onClick={onClose}>
          {translate("trello.flow.close")}
        </Button>
      </header>
      <DoneListSetting boardId={boardId} lists={lists} />
      {mine && flow.error && (
        <p role="alert" className="text-12 text-danger-fg">
          {flow.error}
        </p>
      )}
      {!loading && rules.length === 0 && <p className="text-12 text-3">{translate("trello.flow.empty")}</p>}
      <ul className="trello-flow-rules">
        {rules.map((rule) => {
          const sentence = ruleSentence(rule, lists);
          return (
            <li key={ruleKey(rule)} className="trello-flow-rule text-12" data-testid="trello-flow-rule" data-missing={sentence.missing || undefined}>
              <span>{sentence.text}</span>
              {sentence.missing && (
                <span className="status-pill rounded-full text-11" data-tone="warning">
                  {translate("trello.flow.listMissing")}
                </span>
              )}
              <Button variant="ghost" onClick={() => void removeRule(boardId, rule.command, rule.moment)}>
                {translate("trello.flow.remove")}
              </Button>
            </li>
          );
        })}
      </ul>
      {adding ? (
        <RuleForm boardId={boardId} lists={lists} rules={rules} onDone={() => setAdding(false)} />
      ) : (
        <Button disabled={loading} onClick={() => setAdding(true)}>
          {translate("trello.flow.add")}
        </Button>
      )}
    </section>
  );
}
