// A new card prepared with the assistant: the flow per project, the chat's first message, the
// proposal read from the assistant's messages, the editable preview and the creation.
import { invokeCommand } from "../base/adapter";
import type { CoreEvent } from "../base/core/core_event";
import { setCommandScreen } from "../base/navigation";
import { uiStore } from "../base/store";
import { translate } from "../base/translate";
import { mainProjectOf } from "../runs";
import { endSession, sessionStartBlockedReason, startSession } from "../conversations";
import { workOnCard } from "./automation_actions";
import { matchLabels, parseTrelloCardBlock } from "./card_block";
import { handleTrelloError } from "./connection_actions";
import type { NewCardFlow, NewCardPreview } from "./trello_state";
import type { BoardLabel, CreatedCard, TrelloCard } from "./trello_types";
import { cardWriteError, labelErrorText, trelloErrorCode } from "./trello_errors";
import { currentProjectPath, setAutomation, trelloState } from "./trello_store";

// The board's actions load with the board; the flow needs them only once its card exists.
const boardActions = () => import("./board_actions");

const counters = new Map<string, number>();

function bump(project: string): number {
  const next = (counters.get(project) ?? 0) + 1;
  counters.set(project, next);
  return next;
}

function counter(project: string): number {
  return counters.get(project) ?? 0;
}

export function newCardFlow(project: string | null): NewCardFlow | null {
  return project ? (uiStore.getState().trelloNewCard.byProject[project] ?? null) : null;
}

function setFlow(project: string, change: Partial<NewCardFlow> | ((flow: NewCardFlow) => Partial<NewCardFlow>)): void {
  uiStore.setSlice("trelloNewCard", (slice) => {
    const flow = slice.byProject[project];
    if (!flow) return {};
    const patch = typeof change === "function" ? change(flow) : change;
    return { byProject: { ...slice.byProject, [project]: { ...flow, ...patch } } };
  });
}

function removeFlow(project: string): void {
  if (!newCardFlow(project)) return;
  bump(project);
  uiStore.setSlice("trelloNewCard", (slice) => {
    const byProject = { ...slice.byProject };
    delete byProject[project];
    return { byProject };
  });
}

/** Whether the chat composer's first message belongs to the new-card flow of the project. */
export function newCardTakesFirstMessage(state: { project: { current: { path: string } | null }; trelloNewCard: { byProject: Record<string, NewCardFlow> } }): boolean {
  const project = state.project.current?.path;
  const flow = project ? state.trelloNewCard.byProject[project] : undefined;
  return !!flow && flow.phase !== "session";
}

export function startNewCardFlow(project: string): void {
  const { selectedBoardId, boards, board } = trelloState();
  if (selectedBoardId === null) return;
  const flow: NewCardFlow = {
    boardId: selectedBoardId,
    boardName: boards.find((item) => item.id === selectedBoardId)?.name ?? "",
    lists: board ? board.lists.map((list) => ({ ...list })) : [],
    phase: "compose",
    sessionProject: null,
    sessionId: null,
    appSessionId: null,
    preview: null,
    blockError: null,
    labels: { status: "idle", items: [], error: null, loadedOnce: false },
    creating: false,
    createError: null,
    result: null,
  };
  bump(project);
  uiStore.setSlice("trelloNewCard", (slice) => ({ byProject: { ...slice.byProject, [project]: flow } }));
  setCommandScreen("chat");
}

export function leaveNewCardFlow(project: string): void {
  if (newCardFlow(project)?.phase === "compose") removeFlow(project);
}

/** Why the chat cannot start now, for the mode banner; null when it can. */
export function newCardStartReason(): string | null {
  return sessionStartBlockedReason(uiStore.getState(), "chat");
}

export async function sendNewCardFirstMessage(text: string): Promise<boolean> {
  const project = currentProjectPath();
  const flow = newCardFlow(project);
  if (!project || !flow || flow.phase === "session" || text.trim() === "" || newCardStartReason() !== null) return false;
  setFlow(project, { phase: "starting" });
  uiStore.setSlice("session", { pendingFirstMessage: text });
  const started = await startSession("chat", { args: `${translate("trello.newCard.instructions")}\n\n${text}` });
  if (started) {
    uiStore.setSlice("ui", (ui) => ({ commandScreen: null, chatFocus: ui.chatFocus + 1 }));
    return true;
  }
  uiStore.setSlice("session", { pendingFirstMessage: null });
  if (newCardFlow(project)?.phase === "starting") setFlow(project, { phase: "compose" });
  return false;
}

function lowestList(flow: NewCardFlow): string {
  let best: NewCardFlow["lists"][number] | null = null;
  for (const list of flow.lists) if (!best || list.pos < best.pos) best = list;
  return best?.id ?? "";
}

function labelsRead(flow: NewCardFlow): BoardLabel[] | null {
  return flow.labels.status === "ok" ? flow.labels.items : null;
}

function applyMessage(project: string, flow: NewCardFlow, text: string): void {
  const parsed = parseTrelloCardBlock(text);
  if (parsed.kind === "none") return;
  if (parsed.kind === "invalid") {
    setFlow(project, { blockError: parsed.code });
    return;
  }
  const { block } = parsed;
  const read = labelsRead(flow);
  const selectedLabelIds = read ? matchLabels(block.labels, read).ids : [];
  const fields = { name: block.name, desc: block.desc, checklist: block.checklist, llmLabels: block.labels, selectedLabelIds };
  const preview: NewCardPreview = flow.preview ? { ...flow.preview, ...fields } : { ...fields, listId: lowestList(flow) };
  setFlow(project, { blockError: null, preview });
  if (!flow.preview && !flow.labels.loadedOnce) void loadNewCardLabels(project);
}

/** The new-card step of the core client: follows the chat that prepares the card. */
export function onNewCardCoreEvent(event: CoreEvent): void {
  const eventProject = typeof event.project === "string" ? mainProjectOf(event.project) : null;
  const byProject = uiStore.getState().trelloNewCard.byProject;
  if (event.type === "error" && event.context === "session") {
    for (const [project, flow] of Object.entries(byProject)) {
      if (flow.phase === "starting" && (eventProject === null || eventProject === project)) setFlow(project, { phase: "compose" });
    }
    return;
  }
  if (eventProject === null) return;
  const flow = byProject[eventProject];
  if (!flow) return;
  if (event.type === "session.started") {
    const sessionId = typeof event.session_id === "string" ? event.session_id : null;
    if (flow.phase === "starting" && event.command === "chat") {
      setFlow(eventProject, {
        phase: "session",
        sessionProject: event.project as string,
        sessionId,
        appSessionId: typeof event.sessionId === "string" ? event.sessionId : null,
      });
    } else if (!(flow.phase === "session" && flow.sessionId === sessionId && flow.sessionProject === event.project)) {
      removeFlow(eventProject);
    }
  } else if (event.type === "session.blocked") {
    if (flow.phase === "starting") setFlow(eventProject, { phase: "compose" });
  } else if (event.type === "message.text") {
    if (flow.phase === "session" && flow.sessionProject === event.project && !flow.result && typeof event.text === "string") {
      applyMessage(eventProject, flow, event.text);
    }
  }
}

export async function loadNewCardLabels(project: string): Promise<void> {
  const flow = newCardFlow(project);
  if (!flow || flow.labels.status === "loading") return;
  const asked = counter(project);
  setFlow(project, (current) => ({ labels: { ...current.labels, status: "loading", loadedOnce: true, error: null } }));
  try {
    const items = (await invokeCommand<BoardLabel[] | null>("trello_board_labels", { boardId: flow.boardId })) ?? [];
    if (counter(project) !== asked) return;
    setFlow(project, (current) => ({
      labels: { status: "ok", items, error: null, loadedOnce: true },
      ...(current.preview && !current.result
        ? { preview: { ...current.preview, selectedLabelIds: matchLabels(current.preview.llmLabels, items).ids } }
        : {}),
    }));
  } catch (error) {
    if (counter(project) !== asked) return;
    setFlow(project, { labels: { status: "error", items: [], error: labelErrorText(error), loadedOnce: true } });
    if (trelloErrorCode(error) === "invalid_token") handleTrelloError(error);
  }
}

function editable(flow: NewCardFlow | null): flow is NewCardFlow & { preview: NewCardPreview } {
  return !!flow?.preview && !flow.creating && !flow.result;
}

export function editNewCardPreview(project: string, change: (preview: NewCardPreview, flow: NewCardFlow) => NewCardPreview | null): void {
  const flow = newCardFlow(project);
  if (!editable(flow)) return;
  const next = change(flow.preview, flow);
  if (next) setFlow(project, { preview: next });
}

export const previewEdits = {
  name: (value: string) => (preview: NewCardPreview) => ({ ...preview, name: value }),
  desc: (value: string) => (preview: NewCardPreview) => ({ ...preview, desc: value }),
  list: (listId: string) => (preview: NewCardPreview, flow: NewCardFlow) =>
    flow.lists.some((list) => list.id === listId) ? { ...preview, listId } : null,
  toggleLabel: (id: string) => (preview: NewCardPreview, flow: NewCardFlow) => {
    if (!flow.labels.items.some((label) => label.id === id)) return null;
    const chosen = preview.selectedLabelIds.includes(id);
    return { ...preview, selectedLabelIds: chosen ? preview.selectedLabelIds.filter((item) => item !== id) : [...preview.selectedLabelIds, id] };
  },
  addItem: () => (preview: NewCardPreview) => ({ ...preview, checklist: [...preview.checklist, ""] }),
  setItem: (index: number, value: string) => (preview: NewCardPreview) =>
    index < 0 || index >= preview.checklist.length ? null : { ...preview, checklist: preview.checklist.map((item, at) => (at === index ? value : item)) },
  removeItem: (index: number) => (preview: NewCardPreview) =>
    index < 0 || index >= preview.checklist.length ? null : { ...preview, checklist: preview.checklist.filter((_, at) => at !== index) },
};

export async function createNewCardFromPreview(project: string): Promise<boolean> {
  const flow = newCardFlow(project);
  if (!editable(flow) || flow.preview.name.trim() === "") return false;
  const read = labelsRead(flow);
  const input = {
    boardId: flow.boardId,
    listId: flow.preview.listId,
    name: flow.preview.name,
    desc: flow.preview.desc,
    labelIds: read ? flow.preview.selectedLabelIds.filter((id) => read.some((label) => label.id === id)) : [],
    checklist: flow.preview.checklist,
  };
  const asked = counter(project);
  setFlow(project, { creating: true, createError: null });
  let result: CreatedCard;
  try {
    result = await invokeCommand<CreatedCard>("trello_create_card", { input });
  } catch (error) {
    if (counter(project) !== asked) return false;
    setFlow(project, { creating: false, createError: cardWriteError(error) });
    if (trelloErrorCode(error) === "write_permission_required") setAutomation({ writePermissionRequired: true });
    return false;
  }
  if (counter(project) !== asked) return false;
  setFlow(project, { creating: false, result });
  const done = newCardFlow(project)!;
  if (trelloState().selectedBoardId === done.boardId) await (await boardActions()).loadTrelloBoard(done.boardId);
  await workOnCard(project, { id: result.card.cardId, name: result.card.name, url: result.card.url }, done.boardId);
  const session = uiStore.getState().session;
  if (done.appSessionId && session.appSessionId === done.appSessionId && session.project === done.sessionProject) {
    await endSession({ sessionId: done.appSessionId, project: done.sessionProject! }).catch(() => undefined);
  }
  return true;
}

export async function planNewCard(project: string): Promise<boolean> {
  const flow = newCardFlow(project);
  if (!flow?.result) return false;
  const { card } = flow.result;
  const { board, selectedBoardId } = trelloState();
  const shown = selectedBoardId === flow.boardId ? board?.cards.find((item) => item.id === card.cardId) : undefined;
  const target: Pick<TrelloCard, "id" | "name" | "url"> = shown ?? { id: card.cardId, name: card.name, url: card.url };
  const listId = shown?.idList ?? card.listId;
  const listName = flow.lists.find((list) => list.id === listId)?.name ?? board?.lists.find((list) => list.id === listId)?.name ?? "";
  return (await boardActions()).planCard(project, target, flow.boardName, listName, flow.boardId);
}
