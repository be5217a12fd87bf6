// Text that may be too long to lay out (a log line or a message of megabytes). Up to a limit it
// shows whole; past it, only its start, with its length, a way to copy the whole and a way to see
// the whole in a viewer opened on demand. The viewer lays out only the pieces of the text in
// view. It belongs to the nearest `LongTextViewers` around the text, so that it stays open when
// the text's own row leaves a virtualised list; without one, the text keeps its viewer itself.
import { useVirtualizer } from "@tanstack/react-virtual";
import { createContext, useCallback, useContext, useMemo, useRef, useState, type ReactNode } from "react";
import { copyText } from "../adapter";
import { Button } from "../dialogs/Button";
import { Dialog } from "../dialogs/Dialog";
import { formatCount } from "../format";
import { pieceStarts, textHead } from "../long_text";
import { translate } from "../translate";

/** Code units the viewer lays out as one block. */
const PIECE_UNITS = 4096;

interface Viewed {
  title: string;
  text: string;
}

type OpenViewer = (viewed: Viewed) => void;

const ViewerContext = createContext<OpenViewer | null>(null);

/** Holds the viewer of every long text inside it. */
export function LongTextViewers({ children }: { children: ReactNode }) {
  const [viewed, setViewed] = useState<Viewed | null>(null);
  return (
    <ViewerContext.Provider value={setViewed}>
      {children}
      {viewed && <LongTextDialog {...viewed} onClose={() => setViewed(null)} />}
    </ViewerContext.Provider>
  );
}

export interface LongTextProps {
  text: string;
  /** Longer texts show only their start. */
  limit: number;
  /** How much of a longer text's start shows. */
  head: number;
  /** The viewer's title. */
  title: string;
  /** The class of the element that holds a longer text's start. */
  className?: string;
}

/** The text whole when it is within `limit` code units; else its start, its length, and copy and view buttons. */
export function LongText({ text, limit, head, title, className }: LongTextProps) {
  if (text.length <= limit) return <>{text}</>;
  return <LongTextStart text={text} head={head} title={title} className={className} />;
}

function LongTextStart({ text, head, title, className }: Omit<LongTextProps, "limit">) {
  const shared = useContext(ViewerContext);
  const [own, setOwn] = useState<Viewed | null>(null);
  const start = textHead(text, head);
  const open = () => (shared ?? setOwn)({ title, text });
  return (
    <span className="long-text" data-testid="long-text">
      <span className={[className, "long-text-start"].filter(Boolean).join(" ")}>{start}…</span>
      <span className="long-text-note text-11 text-3">
        {translate("longText.shown", { shown: formatCount(start.length), total: formatCount(text.length) })}{" "}
        <button type="button" className="link-button text-11" onClick={open}>
          {translate("longText.open")}
        </button>{" "}
        <CopyButton text={text} link />
      </span>
      {own && <LongTextDialog {...own} onClose={() => setOwn(null)} />}
    </span>
  );
}

/** Copies the whole text; says for 2 seconds whether it could. */
function CopyButton({ text, link = false }: { text: string; link?: boolean }) {
  const [note, setNote] = useState<string | null>(null);
  const copy = async () => {
    setNote(translate((await copyText(text)) ? "longText.copied" : "longText.copyFailed"));
    window.setTimeout(() => setNote(null), 2000);
  };
  const label = note ?? translate("longText.copy");
  return link ? (
    <button type="button" className="link-button text-11" onClick={copy}>
      {label}
    </button>
  ) : (
    <Button onClick={copy}>{label}</Button>
  );
}

/** The whole text in pieces, only those in view laid out. */
function LongTextDialog({ title, text, onClose }: Viewed & { onClose: () => void }) {
  const starts = useMemo(() => pieceStarts(text, PIECE_UNITS), [text]);
  const scroller = useRef<HTMLDivElement>(null);
  const virtualizer = useVirtualizer({
    count: starts.length,
    getScrollElement: () => scroller.current,
    estimateSize: () => 18 * 40,
    overscan: 1,
  });
  const piece = useCallback((index: number) => text.slice(starts[index], starts[index + 1] ?? text.length), [text, starts]);
  return (
    <Dialog
      title={title}
      onClose={onClose}
      className="long-text-dialog"
      testId="long-text-dialog"
      footer={
        <>
          <CopyButton text={text} />
          <Button variant="primary" onClick={onClose}>
            {translate("longText.close")}
          </Button>
        </>
      }
    >
      <p className="text-12 text-3">{translate("longText.length", { total: formatCount(text.length) })}</p>
      <div ref={scroller} className="long-text-pieces font-mono text-12" tabIndex={0}>
        <div style={{ height: virtualizer.getTotalSize(), position: "relative" }}>
          {virtualizer.getVirtualItems().map((item) => (
            <div
              key={item.key}
              data-index={item.index}
              ref={virtualizer.measureElement}
              className="long-text-piece"
              style={{ position: "absolute", top: 0, left: 0, right: 0, transform: `translateY(${item.start}px)` }}
            >
              {piece(item.index)}
            </div>
          ))}
        </div>
      </div>
    </Dialog>
  );
}
