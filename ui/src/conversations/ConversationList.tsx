// The conversations of the panel: the tabs in progress and the recent ones from the history.
import { useMemo, useState } from "react";
import { deleteConversation, useHistory } from "../history";
import { Button } from "../base/dialogs/Button";
import { Dialog } from "../base/dialogs/Dialog";
import { setCommandScreen } from "../base/navigation";
import { uiStore, useUiState } from "../base/store";
import { translate } from "../base/translate";
import { costText, recentTimeText } from "./conversation_format";
import { recentConversations, type RecentConversation } from "./recent_conversations";
import { closeTabWithCancel, requestCloseTab, resumeSession, type HistorySessionRow } from "./session_actions";
import { commandLabel, conversationDisplayTitle, tabStatus, tabSummaries, tabHighlighted } from "./session_selectors";
import { selectFreeOrNewTab, switchTab, TAB_LIMIT } from "./tabs";

export function ConversationList() {
  const state = useUiState((s) => s);
  const summaries = tabSummaries(state);
  const withSession = summaries.filter((summary) => summary.sessionId !== null);
  const [closing, setClosing] = useState<string | null>(null);
  const anySession = withSession.length > 0;
  const freeTab = state.tabs.items.some((tab) => {
    const summary = summaries.find((item) => item.id === tab.id);
    return summary?.sessionId === null;
  });
  const newReason = !freeTab && state.tabs.items.length >= TAB_LIMIT ? translate("conversation.tabLimit") : null;
  return (
    <div className="conversation-list">
      {anySession && (
        <div className="conversation-tabs" role="tablist" aria-label={translate("conv.tabs")} data-testid="conversation-tabs">
          {state.tabs.items
            .filter((tab) => tab.id === state.tabs.activeId || summaries.find((item) => item.id === tab.id)?.sessionId)
            .map((tab) => {
              const summary = summaries.find((item) => item.id === tab.id)!;
              const label = summary.sessionId ? conversationDisplayTitle(state, tab) : translate("conv.newConversation");
              const status = tabStatus(summary);
              const statusText = status ? translate(`conv.tab.status.${status === "idle" || status === "starting" ? "running" : status}`) : "";
              return (
                <div key={tab.id} className="conversation-tab" data-active={tab.id === state.tabs.activeId || undefined}>
                  <button
                    type="button"
                    role="tab"
                    aria-selected={tab.id === state.tabs.activeId}
                    title={[label, summary.command && commandLabel(summary.command) !== label ? commandLabel(summary.command) : null, tab.engine, statusText].filter(Boolean).join(" · ")}
                    onClick={() => switchTab(tab.id)}
                  >
                    {tabHighlighted(summary) && <span className="tab-mark" aria-hidden="true">●</span>}
                    <span className="tab-title">{label}</span>
                    {tab.worktree && <span className="chip text-11" data-testid="conversation-worktree-badge">{translate("conv.tab.worktree")}</span>}
                    {statusText && <span className="tab-status text-11 text-3">{statusText}</span>}
                  </button>
                  <button
                    type="button"
                    className="tab-close"
                    aria-label={translate("conv.tab.close", { label })}
                    onClick={() => {
                      if (requestCloseTab(tab.id) === "confirm") setClosing(tab.id);
                    }}
                  >
                    ×
                  </button>
                </div>
              );
            })}
          <Button variant="ghost" reason={newReason} onClick={selectFreeOrNewTab}>
            {translate("conv.tab.new")}
          </Button>
        </div>
      )}
      {closing && <CloseTabDialog tabId={closing} onDone={() => setClosing(null)} />}
      <RecentConversations anySession={anySession} />
    </div>
  );
}

function CloseTabDialog({ tabId, onDone }: { tabId: string; onDone: () => void }) {
  const state = uiStore.getState();
  const summary = tabSummaries(state).find((item) => item.id === tabId);
  const tab = state.tabs.items.find((item) => item.id === tabId);
  const session = tab?.id === state.tabs.activeId ? state.session : tab?.session;
  const command = commandLabel(summary?.command ?? "chat");
  const undelivered = Object.values(session?.messages ?? {}).filter((message) => message.state === "queued" || message.state === "sent").length;
  return (
    <Dialog
      title={translate("conv.close.title", { command })}
      onClose={onDone}
      testId="close-tab-dialog"
      footer={
        <>
          <Button onClick={onDone}>{translate("conv.close.keep")}</Button>
          <Button
            variant="danger-outline"
            onClick={() => {
              closeTabWithCancel(tabId);
              onDone();
            }}
          >
            {translate("conv.close.confirm")}
          </Button>
        </>
      }
    >
      <p>{translate("conv.close.body", { command })}</p>
      {undelivered > 0 && <p>{translate("conv.close.queued", { count: undelivered })}</p>}
    </Dialog>
  );
}

function groupLabel(group: RecentConversation): string {
  if (group.title) return group.title;
  const oldest = group.rows[group.rows.length - 1];
  const label = commandLabel(oldest.command);
  return label || `/${oldest.command}`;
}

function RecentConversations({ anySession }: { anySession: boolean }) {
  const project = useUiState((state) => state.project.current?.path ?? null);
  const state = useUiState((s) => s);
  const { history, loading, reload } = useHistory(project);
  const [expanded, setExpanded] = useState<boolean | null>(null);
  const [refusals, setRefusals] = useState<Record<string, string>>({});
  const [deleting, setDeleting] = useState<RecentConversation | null>(null);
  const [deleteError, setDeleteError] = useState<string | null>(null);
  const held = useMemo(() => {
    const conversationIds = new Set<string>();
    const sessionIds = new Set<string>();
    for (const tab of state.tabs.items) {
      const session = tab.id === state.tabs.activeId ? state.session : tab.session;
      if (tab.conversationId) conversationIds.add(tab.conversationId);
      if (session?.sessionId) sessionIds.add(session.sessionId);
    }
    return { conversationIds, sessionIds };
  }, [state.tabs, state.session]);
  const groups = project && history ? recentConversations(history.sessions as HistorySessionRow[], project, held) : [];
  const open = expanded ?? !anySession;
  const now = Date.now();

  if (!anySession && groups.length === 0 && history && !loading) {
    return (
      <section className="recent-empty" data-testid="conversation-list">
        <p className="text-12 text-2">{translate("conv.recent.none")}</p>
        <Button variant="primary" onClick={() => setCommandScreen("chat")}>
          {translate("conv.recent.begin")}
        </Button>
      </section>
    );
  }

  const resume = async (group: RecentConversation) => {
    const key = String(group.latest.id);
    const reason = await resumeSession(group.latest);
    setRefusals((current) => {
      const next = { ...current };
      if (reason) next[key] = reason;
      else delete next[key];
      return next;
    });
  };

  return (
    <section className="recent-conversations" aria-label={translate("conv.recent.section")} data-testid="conversation-list">
      <button type="button" className="recent-toggle text-12 font-semibold" aria-expanded={open} onClick={() => setExpanded(!open)}>
        {translate("conv.recent.title")}
      </button>
      {open && (
        <>
          {groups.length === 0 && <p className="text-12 text-3">{translate("conv.recent.empty")}</p>}
          <ul className="recent-list">
            {groups.map((group) => {
              const label = groupLabel(group);
              const refusal = refusals[String(group.latest.id)];
              const when = recentTimeText(group.latest, now);
              return (
                <li key={group.conversationId ?? group.latest.id} className="recent-row">
                  <button type="button" className="recent-resume" title={refusal ?? translate("conv.recent.resume")} disabled={!!refusal} onClick={() => void resume(group)}>
                    <span className="recent-title">{label}</span>
                    {group.title && <span className="chip text-11">{commandLabel(group.latest.command)}</span>}
                    <span className="text-11 text-3">{group.latest.engine ?? ""}</span>
                    {group.latest.worktreePath && <span className="chip text-11">{translate("conv.tab.worktree")}</span>}
                    <span className="text-11 text-3">{when}</span>
                    <span className="text-11 text-3">{costText(group.cost)}</span>
                  </button>
                  <button
                    type="button"
                    className="recent-delete"
                    data-testid="conversation-delete"
                    aria-label={translate("conv.recent.delete", { label })}
                    onClick={() => setDeleting(group)}
                  >
                    ×
                  </button>
                  {refusal && <p className="text-11.5 text-danger">{refusal}</p>}
                </li>
              );
            })}
          </ul>
          {deleteError && (
            <p className="text-12 text-danger" role="alert">
              {deleteError}
            </p>
          )}
        </>
      )}
      {deleting && (
        <Dialog
          title={translate("conv.recent.delete.title", { label: groupLabel(deleting) })}
          onClose={() => setDeleting(null)}
          testId="delete-conversation-dialog"
          footer={
            <>
              <Button onClick={() => setDeleting(null)}>{translate("conv.recent.delete.cancel")}</Button>
              <Button
                variant="danger-outline"
                onClick={async () => {
                  const group = deleting;
                  setDeleting(null);
                  if (!group.conversationId) return;
                  setDeleteError(await deleteConversation({ conversationId: group.conversationId, rows: group.rows }));
                  reload();
                }}
              >
                {translate("conv.recent.delete.confirm")}
              </Button>
            </>
          }
        >
          <p>{translate("conv.recent.delete.body", { label: groupLabel(deleting) })}</p>
          <p>{translate("conv.recent.delete.metrics")}</p>
        </Dialog>
      )}
    </section>
  );
}
