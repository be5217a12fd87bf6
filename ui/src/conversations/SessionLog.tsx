// The session's messages as a virtualised log. Rows are drawn from the events (memoised per
// event); what the user is doing in a row (an expanded line, a message being edited) lives here,
// outside the rows, because a row scrolled away is unmounted. The log follows its session at most
// once per animation frame, so a burst of events costs one render of it. What follows the
// messages (the plan-ready card) scrolls with them in the same scroller, after the last row.
// While the reader has not scrolled away from the end, the log keeps to its end whatever changes
// size: its rows, what follows them, or its own box (a composer or head that grows or shrinks).
import { useVirtualizer } from "@tanstack/react-virtual";
import { memo, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { LongTextViewers } from "../base/controls/LongText";
import { useUiState } from "../base/store";
import { translate } from "../base/translate";
import { activityLineText, logRows, eventKey, type ActivityLine, type LogEvent, type LogRow } from "./log_rows";
import { LogEventRow, type LogContext } from "./LogEventRow";
import { adjustOfferIndex } from "./adjust_offer";
import { useFrameValue } from "./useFrameValue";
import { EndFollower, watchLogEnd } from "./log_follow";
import type { SessionState } from "./session_state";

interface Props {
  session: SessionState;
  readOnly: boolean;
  context: Omit<LogContext, "readOnly" | "editing" | "setEditing" | "adjustKey">;
  focusToken: unknown;
  /** Drawn after the last message, inside the log. */
  tail?: ReactNode;
}

type RowActions = Pick<LogContext, "onAdjust" | "onAnswer" | "onRespond" | "onEditMessage" | "onRemoveMessage">;

export function SessionLog({ session, readOnly, context, focusToken, tail }: Props) {
  const shown = useFrameValue(session);
  // The caller's handlers change with every render of it; the rows call the latest through these.
  const latest = useRef(context);
  latest.current = context;
  const actions = useMemo<RowActions>(
    () => ({
      onAdjust: () => latest.current.onAdjust(),
      onAnswer: (requestId, answers) => latest.current.onAnswer(requestId, answers),
      onRespond: (requestId, decision) => latest.current.onRespond(requestId, decision),
      onEditMessage: (messageId, text) => latest.current.onEditMessage(messageId, text),
      onRemoveMessage: (messageId) => latest.current.onRemoveMessage(messageId),
    }),
    [],
  );
  const { discussAllowed, testCommand, adjustAvailable } = context;
  const stable = useMemo(() => ({ ...actions, discussAllowed, testCommand, adjustAvailable }), [actions, discussAllowed, testCommand, adjustAvailable]);
  const scroller = useRef<HTMLDivElement>(null);
  const follower = useMemo(() => new EndFollower(() => scroller.current), []);
  // The rows' box and the tail's are the scroller's two children, drawn once and kept.
  useEffect(() => {
    const element = scroller.current;
    return element ? watchLogEnd(follower, element, [...element.children] as HTMLElement[]) : undefined;
  }, [follower]);
  useEffect(() => scroller.current?.focus(), [focusToken]);
  return (
    <LongTextViewers>
      <div ref={scroller} className="session-log" role="log" aria-label={translate("conv.log")} tabIndex={-1}>
        <SessionLogRows session={shown} readOnly={readOnly} context={stable} follower={follower} />
        <LogTail follower={follower}>{tail}</LogTail>
      </div>
    </LongTextViewers>
  );
}

interface RowsProps {
  session: SessionState;
  readOnly: boolean;
  context: Props["context"];
  follower: EndFollower;
}

const SessionLogRows = memo(function SessionLogRows({ session, readOnly, context, follower }: RowsProps) {
  const events = session.events.items();
  const hideCommands = useUiState((state) => state.ui.hideToolCommands);
  const testCommand = useUiState((state) => state.project.testCmd);
  const rows = useMemo(() => logRows(events, session.messages, testCommand), [events, session.messages, testCommand]);
  const [flipped, setFlipped] = useState<ReadonlySet<string>>(new Set());
  const [editing, setEditing] = useState<string | null>(null);
  const adjustIndex = useMemo(() => adjustOfferIndex(events), [events]);
  const adjustKey = adjustIndex === null ? null : eventKey(events[adjustIndex] as object);

  // Expanded lines are forgotten with the conversation or the setting, not when the cap drops events.
  useEffect(() => setFlipped(new Set()), [session.appSessionId, hideCommands]);

  const virtualizer = useVirtualizer({
    count: rows.length,
    getScrollElement: () => follower.element(),
    estimateSize: () => 56,
    getItemKey: (index) => rows[index].key,
    overscan: 6,
  });

  // A new row brings the log to its end; its measured height keeps it there (see the follower).
  useEffect(() => {
    if (rows.length > 0) follower.toEnd();
  }, [rows.length, follower]);

  const totalSize = virtualizer.getTotalSize();

  const flip = (key: string) =>
    setFlipped((current) => {
      const next = new Set(current);
      if (next.has(key)) next.delete(key);
      else next.add(key);
      return next;
    });

  const rowContext: LogContext = { ...context, readOnly, editing, setEditing, adjustKey };
  return (
    <div className="session-log-inner" style={{ height: totalSize }}>
      {virtualizer.getVirtualItems().map((item) => {
        const row = rows[item.index];
        return (
          <div key={item.key} ref={virtualizer.measureElement} data-index={item.index} className="session-log-row" style={{ transform: `translateY(${item.start}px)` }}>
            {row.kind === "event" ? (
              <LogEventRow event={row.event} rowKey={row.key} session={session} context={rowContext} />
            ) : (
              <ActivityGroup row={row} hideCommands={hideCommands} flipped={flipped} onFlip={flip} />
            )}
          </div>
        );
      })}
    </div>
  );
});

/**
 * What follows the messages. When it appears (the plan-ready card at a planning's end) the log
 * goes to its end so all of it is in view, even if the reader had scrolled away; while it grows
 * (its phases read) the follower keeps a following log at its end.
 */
function LogTail({ follower, children }: { follower: EndFollower; children: ReactNode }) {
  const tail = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const element = tail.current;
    if (!element) return;
    let height = element.offsetHeight;
    const observer = new ResizeObserver(() => {
      const appeared = height === 0 && element.offsetHeight > 0;
      height = element.offsetHeight;
      if (appeared) follower.toEnd();
    });
    observer.observe(element);
    return () => observer.disconnect();
  }, [follower]);
  return (
    <div ref={tail} className="session-log-tail">
      {children}
    </div>
  );
}

interface GroupProps {
  row: Extract<LogRow, { kind: "activity" }>;
  hideCommands: boolean;
  flipped: ReadonlySet<string>;
  onFlip: (key: string) => void;
}

function ActivityGroup({ row, hideCommands, flipped, onFlip }: GroupProps) {
  return (
    <ul className="activity-group text-12 text-2">
      {row.lines.map((line) => {
        const key = `${row.key}:${line.kind}`;
        const expanded = hideCommands === flipped.has(key);
        return (
          <li key={line.kind} className="activity-line">
            <button type="button" className="activity-toggle" aria-expanded={expanded} onClick={() => onFlip(key)}>
              {activityLineText(line)}
            </button>
            {expanded && <ActivityEvents line={line} />}
          </li>
        );
      })}
    </ul>
  );
}

const SUMMARY_LIMIT = 120;

function firstLine(text: string): string {
  const line = text.split(/\r?\n/)[0] ?? "";
  const characters = Array.from(line);
  return characters.length > SUMMARY_LIMIT ? `${characters.slice(0, SUMMARY_LIMIT - 3).join("")}…` : line;
}

const ActivityEvents = memo(function ActivityEvents({ line }: { line: ActivityLine }) {
  return (
    <ul className="activity-events">
      {line.events.map((raw) => {
        const event = raw as LogEvent;
        return <ActivityEvent key={eventKey(event)} event={event} />;
      })}
    </ul>
  );
});

function ActivityEvent({ event }: { event: LogEvent }) {
  const [open, setOpen] = useState(false);
  if (event.type === "permission.auto") {
    const input = typeof event.input === "string" ? event.input : typeof event.input_summary === "string" ? event.input_summary : "";
    return <li className="font-mono">{translate("conv.log.auto", { tool: String(event.tool ?? ""), input })}</li>;
  }
  const name = typeof event.name === "string" ? event.name : "";
  const summary = typeof event.input_summary === "string" ? event.input_summary : "";
  const short = firstLine(summary);
  return (
    <li className="activity-event">
      <span className="font-semibold">{name}</span> <span className="font-mono">{open ? summary : short}</span>
      {short !== summary && (
        <button type="button" className="link-button text-11" onClick={() => setOpen((value) => !value)}>
          {translate(open ? "conv.log.tool.less" : "conv.log.tool.more", { name })}
        </button>
      )}
    </li>
  );
}
