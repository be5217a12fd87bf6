// One shown event of the session log: a message, a card, a notice or the session's end.
import { memo, useState, type KeyboardEvent } from "react";
import { FieldBlock } from "../base/controls/FieldBlock";
import { LongText } from "../base/controls/LongText";
import { Button } from "../base/dialogs/Button";
import { translate } from "../base/translate";
import { AskForm, type AskEvent } from "./AskForm";
import { MarkdownView } from "./markdown/MarkdownView";
import { PermissionCard, type PermissionEvent } from "./PermissionCard";
import type { LogEvent } from "./log_rows";
import type { SessionState } from "./session_state";
import { commandLabel } from "./session_selectors";
import { costText } from "./conversation_format";
import { MARKDOWN_LIMIT, PLAIN_HEAD } from "./long_message";

export interface LogContext {
  readOnly: boolean;
  discussAllowed: boolean;
  testCommand: string | null;
  adjustAvailable: boolean;
  onAdjust: () => void;
  onAnswer: (requestId: string, answers: unknown) => Promise<void>;
  onRespond: (requestId: string, decision: "allow" | "allow_session" | "deny") => void;
  onEditMessage: (messageId: string, text: string) => void;
  onRemoveMessage: (messageId: string) => void;
  editing: string | null;
  setEditing: (messageId: string | null) => void;
  adjustKey: string | null;
}

interface Props {
  event: LogEvent;
  rowKey: string;
  session: SessionState;
  context: LogContext;
}

const text = (value: unknown) => (typeof value === "string" ? value : "");
const hasRequest = (list: readonly unknown[], id: string) => list.some((entry) => (entry as { request_id?: unknown }).request_id === id);

function tokensOf(usage: unknown): number {
  const u = (usage ?? {}) as Record<string, unknown>;
  return ["input_tokens", "output_tokens", "cache_read_input_tokens", "cache_creation_input_tokens"]
    .map((field) => (typeof u[field] === "number" ? (u[field] as number) : 0))
    .reduce((sum, value) => sum + value, 0);
}

export function LogEventRow({ event, rowKey, session, context }: Props) {
  switch (event.type) {
    case "session.started":
      return (
        <p className="log-note text-12 text-3">
          {translate("conv.log.started", {
            command: commandLabel(text(event.command) || "chat"),
            engine: text(event.engine),
            model: text(event.model) || translate("conv.log.defaultModel"),
          })}
        </p>
      );
    case "message.text":
      return (
        <div className="log-message">
          <AssistantText text={text(event.text)} />
          {context.adjustKey === rowKey && context.adjustAvailable && (
            <Button onClick={context.onAdjust}>{translate("conv.log.adjust")}</Button>
          )}
        </div>
      );
    case "ask.user": {
      const id = text(event.request_id);
      return (
        <AskForm
          ask={event as unknown as AskEvent}
          readOnly={context.readOnly}
          answered={!hasRequest(session.asks, id)}
          discussAllowed={context.discussAllowed}
          onAnswer={context.onAnswer}
        />
      );
    }
    case "permission.request": {
      const id = text(event.request_id);
      return (
        <PermissionCard
          request={event as unknown as PermissionEvent}
          pending={!context.readOnly && hasRequest(session.permissions, id)}
          testCommand={context.testCommand}
          onRespond={context.onRespond}
        />
      );
    }
    case "user.message":
      return <UserMessage event={event} session={session} context={context} />;
    case "session.autoEnd":
      return <p className="log-note text-12 text-3">{translate("conv.log.autoEnd", { criterion: text(event.criterion) })}</p>;
    case "session.blocked":
      return (
        <p className="log-alert text-12" role="alert">
          {translate("conv.log.blocked", { reason: text(event.reason) })}
        </p>
      );
    case "session.result":
      return (
        <p className="log-note text-12 text-3">
          {translate(event.is_error === true ? "conv.log.result.error" : "conv.log.result", {
            tokens: tokensOf(event.usage),
            cost: costText(event.cost_usd),
          })}
        </p>
      );
    default:
      return null;
  }
}

/** Assistant text, parsed once per text and within the frame's render budget; past a size, plain text. */
const AssistantText = memo(function AssistantText({ text: value }: { text: string }) {
  if (value.length <= MARKDOWN_LIMIT) return <MarkdownView text={value} paced />;
  return (
    <div className="markdown">
      <p className="markdown-plain">
        <LongText text={value} limit={MARKDOWN_LIMIT} head={PLAIN_HEAD} title={translate("conv.log.longMessage")} className="long-message-start" />
      </p>
    </div>
  );
});

function UserMessage({ event, session, context }: { event: LogEvent; session: SessionState; context: LogContext }) {
  const messageId = text(event.messageId);
  const state = messageId ? session.messages[messageId]?.state : "delivered";
  const queued = state === "queued" || state === "sent";
  const editable = state === "queued" && !context.readOnly;
  const shown = messageId && session.messages[messageId] ? session.messages[messageId].text : text(event.text);
  return (
    <div className="log-user border rounded-sm">
      <p className="text-11.5 font-semibold text-2">
        {translate("conv.log.you")}
        {queued && <span className="log-user-state text-3"> · {translate("conv.log.queued")}</span>}
        {state === "delivered" && messageId && <span className="log-user-state text-3"> · {translate("conv.log.delivered")}</span>}
      </p>
      {context.editing === messageId && editable ? (
        <QueuedEditor
          initial={shown}
          onSave={(next) => {
            context.onEditMessage(messageId, next);
            context.setEditing(null);
          }}
          onCancel={() => context.setEditing(null)}
        />
      ) : (
        <p className="log-user-text">
          <LongText text={shown} limit={MARKDOWN_LIMIT} head={PLAIN_HEAD} title={translate("conv.log.longMessage")} className="long-message-start" />
        </p>
      )}
      {editable && context.editing !== messageId && (
        <div className="card-actions">
          <Button variant="ghost" onClick={() => context.setEditing(messageId)}>
            {translate("conv.log.edit")}
          </Button>
          <Button variant="ghost" onClick={() => context.onRemoveMessage(messageId)}>
            {translate("conv.log.remove")}
          </Button>
        </div>
      )}
    </div>
  );
}

function QueuedEditor({ initial, onSave, onCancel }: { initial: string; onSave: (text: string) => void; onCancel: () => void }) {
  const [value, setValue] = useState(initial);
  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.nativeEvent.isComposing) return;
    if (event.key === "Enter" && !event.shiftKey) {
      event.preventDefault();
      if (value.trim() !== "") onSave(value);
    } else if (event.key === "Escape") {
      event.preventDefault();
      onCancel();
    }
  };
  return (
    <FieldBlock>
      <textarea
        className="log-user-editor bg-input border rounded-sm text"
        aria-label={translate("conv.log.edit")}
        autoFocus
        value={value}
        onChange={(event) => setValue(event.target.value)}
        onKeyDown={onKeyDown}
      />
    </FieldBlock>
  );
}
