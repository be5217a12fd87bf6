// The project's active card, a board's automation rules, and the automation's notices.
import { invokeCommand } from "../base/adapter";
import { uiStore } from "../base/store";
import { translate } from "../base/translate";
import { addNotification } from "../notifications";
import { readPreference } from "../base/preferences";
import { readSavedBoardId } from "./board_prefs";
import { FLOW_COMMANDS, FLOW_MOMENTS, type AutomationWarning, type Rule } from "./trello_state";
import type { ActiveCard } from "./trello_types";
import { parseTrelloError, trelloErrorCode, warningText } from "./trello_errors";
import { currentProjectPath, setAutomation, setTrello } from "./trello_store";

/** A result for a project is applied while it is still the window's project, or while none is open. */
function applies(project: string): boolean {
  const current = currentProjectPath();
  return current === null || current === project;
}

function validActiveCard(value: unknown): ActiveCard | null {
  if (!value || typeof value !== "object") return null;
  const card = value as Record<string, unknown>;
  if (typeof card.cardId !== "string" || typeof card.name !== "string" || typeof card.boardId !== "string" || typeof card.url !== "string") {
    return null;
  }
  return { cardId: card.cardId, name: card.name, boardId: card.boardId, url: card.url };
}

export async function loadActiveCard(project: string): Promise<void> {
  let card: ActiveCard | null = null;
  try {
    card = validActiveCard(await invokeCommand("trello_active_card_get", { project }));
  } catch {
    card = null;
  }
  const savedBoardId = await readSavedBoardId(project);
  if (applies(project)) setAutomation({ activeCard: card, savedBoardId, activeLoaded: true });
}

export async function workOnCard(
  project: string,
  card: { id: string; name: string; url: string },
  boardId: string,
): Promise<ActiveCard | null> {
  const sent: ActiveCard = { cardId: card.id, name: card.name, boardId, url: card.url };
  let answer: unknown;
  try {
    answer = await invokeCommand("trello_active_card_set", { project, card: sent });
  } catch (error) {
    setTrello({ error: parseTrelloError(error) });
    return null;
  }
  const active = validActiveCard(answer) ?? sent;
  if (applies(project)) setAutomation({ activeCard: active, activeLoaded: true });
  return active;
}

export async function clearActiveCard(project: string): Promise<boolean> {
  try {
    await invokeCommand("trello_active_card_clear", { project });
  } catch (error) {
    setTrello({ error: parseTrelloError(error) });
    return false;
  }
  if (applies(project)) setAutomation({ activeCard: null, activeLoaded: true });
  return true;
}

export function ruleKey(rule: { command: string; moment: string }): string {
  return `${rule.command}|${rule.moment}`;
}

export function isValidRule(value: unknown): value is Rule {
  if (!value || typeof value !== "object") return false;
  const rule = value as Record<string, unknown>;
  return (
    (FLOW_COMMANDS as readonly unknown[]).includes(rule.command) &&
    (FLOW_MOMENTS as readonly unknown[]).includes(rule.moment) &&
    typeof rule.listId === "string" &&
    rule.listId !== ""
  );
}

/** The valid rules of a stored value, in order, one per key. */
export function rulesOf(value: unknown): Rule[] {
  if (!value || typeof value !== "object" || !Array.isArray((value as { rules?: unknown }).rules)) return [];
  const seen = new Set<string>();
  const rules: Rule[] = [];
  for (const element of (value as { rules: unknown[] }).rules) {
    if (!isValidRule(element)) continue;
    const rule: Rule = { command: element.command, moment: element.moment, listId: element.listId };
    if (seen.has(ruleKey(rule))) continue;
    seen.add(ruleKey(rule));
    rules.push(rule);
  }
  return rules;
}

export async function readFlow(boardId: string): Promise<Rule[]> {
  return rulesOf(await readPreference(`trello.flow:${boardId}`));
}

export async function loadFlow(boardId: string): Promise<void> {
  setAutomation({ flow: { boardId, rules: [], loading: true, error: null } });
  let rules: Rule[] = [];
  try {
    rules = await readFlow(boardId);
  } catch {
    rules = [];
  }
  if (uiStore.getState().trelloAutomation.flow.boardId === boardId) setAutomation({ flow: { boardId, rules, loading: false, error: null } });
}

async function currentRules(boardId: string): Promise<Rule[]> {
  try {
    return await readFlow(boardId);
  } catch {
    const flow = uiStore.getState().trelloAutomation.flow;
    return flow.boardId === boardId ? flow.rules : [];
  }
}

export async function saveFlow(boardId: string, rules: Rule[]): Promise<boolean> {
  try {
    await invokeCommand("prefs_set", { key: `trello.flow:${boardId}`, value: { rules } });
  } catch {
    setAutomation((current) => ({ flow: { ...current.flow, error: translate("trello.flow.saveFailed") } }));
    return false;
  }
  setAutomation({ flow: { boardId, rules, loading: false, error: null } });
  return true;
}

export async function addRule(boardId: string, rule: Rule): Promise<boolean> {
  if (!isValidRule(rule)) return false;
  const rules = await currentRules(boardId);
  if (rules.some((existing) => ruleKey(existing) === ruleKey(rule))) {
    setAutomation({ flow: { boardId, rules, loading: false, error: null } });
    return false;
  }
  return saveFlow(boardId, [...rules, { command: rule.command, moment: rule.moment, listId: rule.listId }]);
}

export async function removeRule(boardId: string, command: string, moment: string): Promise<boolean> {
  const rules = await currentRules(boardId);
  return saveFlow(boardId, rules.filter((rule) => ruleKey(rule) !== ruleKey({ command, moment })));
}

interface AutomationOutcome {
  project?: unknown;
  kind?: unknown;
  listId?: unknown;
  listName?: unknown;
  error?: unknown;
}

/** The list's words: the given name, else the loaded board's list name, else a generic phrase. */
export function listLabel(listId: string, listName: string | null): string {
  if (listName) return listName;
  const list = uiStore.getState().trello.board?.lists.find((candidate) => candidate.id === listId);
  return list ? list.name : translate("trello.automation.warning.listUnknown");
}

export function onAutomationOutcome(outcome: AutomationOutcome): void {
  const project = currentProjectPath();
  if (project === null || outcome?.project !== project) return;
  const listId = typeof outcome.listId === "string" ? outcome.listId : "";
  const listName = typeof outcome.listName === "string" ? outcome.listName : null;
  const error = typeof outcome.error === "string" && outcome.error !== "" ? outcome.error : "other";
  const list = listLabel(listId, listName);
  const others = (warnings: AutomationWarning[]) => warnings.filter((warning) => !(warning.project === project && warning.listId === listId));
  if (outcome.kind === "moved") {
    addNotification("trello", translate("notifications.trello.moved", { list }), translate("notifications.trello.title"));
    setAutomation((current) => ({
      warnings: current.warnings.filter((warning) => warning.project !== project),
      writePermissionRequired: false,
    }));
  } else if (outcome.kind === "move_failed") {
    addNotification("trello", translate("trello.automation.warning.title", { list }), warningText(error));
    setAutomation((current) => ({ warnings: [...others(current.warnings), { project, listId, listName, error }] }));
  } else if (outcome.kind === "write_permission_required") {
    addNotification("trello", translate("notifications.trello.writePermission"), translate("trello.reconnect.message"));
    setAutomation((current) => ({ warnings: others(current.warnings), writePermissionRequired: true }));
  }
}

export async function retryAutomationMove(warning: AutomationWarning): Promise<boolean> {
  try {
    await invokeCommand("trello_move_active_card", { project: warning.project, listId: warning.listId });
  } catch (error) {
    const code = trelloErrorCode(error);
    const same = (candidate: AutomationWarning) => candidate.project === warning.project && candidate.listId === warning.listId;
    if (code === "write_permission_required") {
      setAutomation((current) => ({ warnings: current.warnings.filter((candidate) => !same(candidate)), writePermissionRequired: true }));
    } else {
      setAutomation((current) => ({ warnings: current.warnings.map((candidate) => (same(candidate) ? { ...candidate, error: code } : candidate)) }));
    }
    return false;
  }
  setAutomation((current) => ({ warnings: current.warnings.filter((candidate) => candidate.project !== warning.project) }));
  return true;
}

export function dismissAutomationWarning(listId: string): void {
  const project = currentProjectPath();
  setAutomation((current) => ({
    warnings: current.warnings.filter((warning) => !(warning.listId === listId && (project === null || warning.project === project))),
  }));
}
