// Keeps a scrolling log at its end while the reader has not scrolled away from it. Only the
// reader's own scrolling (wheel, touch, keys, a held pointer on the scroll bar, and what follows
// them for a moment) decides whether the log follows; a scroll nobody asked for (the browser
// keeping a part in place, the list adjusting to a measured row) never stops it.

/** The scroller as the follower sees it: a DOM element in the page, a plain object in tests. */
export interface ScrollBox {
  scrollTop: number;
  readonly scrollHeight: number;
  readonly clientHeight: number;
}

/** How far from the very end a scroll still counts as "at the end" (rounding, borders). */
export const END_SLACK_PX = 8;

/** Whether the box shows its last pixels. */
export function atEnd(box: ScrollBox): boolean {
  return box.scrollTop + box.clientHeight >= box.scrollHeight - END_SLACK_PX;
}

/** How long after the reader's last input a scroll still counts as theirs (smooth scrolling). */
export const USER_SCROLL_MS = 600;

/** Follows one scroller, reached through `box` (null while it is not drawn). */
export class EndFollower<Box extends ScrollBox = HTMLDivElement> {
  private following = true;
  private userUntil = Number.NEGATIVE_INFINITY;
  private pointerHeld = false;

  constructor(
    private readonly box: () => Box | null,
    private readonly now: () => number = () => performance.now(),
  ) {}

  /** The scroller, or null while it is not drawn. */
  element(): Box | null {
    return this.box();
  }

  /** Whether the log keeps to its end when its box or its content changes size. */
  get isFollowing(): boolean {
    return this.following;
  }

  /** The reader used the wheel, a key or touch on the log: the scrolls that follow are theirs. */
  userInput(): void {
    this.userUntil = this.now() + USER_SCROLL_MS;
  }

  /** The reader pressed (true) or released (false) the pointer on the log (its scroll bar). */
  pointer(held: boolean): void {
    // A release counts only after a press on the log: a click elsewhere in the window is no scroll.
    if (!held && this.pointerHeld) this.userInput();
    this.pointerHeld = held;
  }

  /**
   * To be called on every scroll event of the box. The reader's scroll makes the log follow
   * exactly when it leaves the box at its end; any other scroll of a following log is undone.
   */
  scrolled(): void {
    const box = this.box();
    if (!box) return;
    if (this.pointerHeld || this.now() <= this.userUntil) this.following = atEnd(box);
    else if (this.following && !atEnd(box)) this.toEnd();
  }

  /** To be called when the box or anything inside it changed size: a following log goes to its end. */
  resized(): void {
    if (this.following) this.toEnd();
  }

  /** Scrolls to the very end and follows from there on. */
  toEnd(): void {
    this.following = true;
    const box = this.box();
    if (box) box.scrollTop = box.scrollHeight - box.clientHeight;
  }
}

/**
 * Makes the follower watch the scroller and each given part of its content: their changes of
 * size keep a following log at its end, the scroller's scrolls decide whether it follows.
 * Answers the function that stops watching.
 */
export function watchLogEnd(follower: Pick<EndFollower<ScrollBox>, "scrolled" | "resized" | "userInput" | "pointer">, scroller: HTMLElement, contents: readonly HTMLElement[]): () => void {
  const onScroll = () => follower.scrolled();
  const onInput = () => follower.userInput();
  // A press on the log's content (a question's option, its "Enviar") is no scrolling: only one on
  // the scroller itself, its scroll bar, is. Counting the others let the list's own adjustments
  // right after such a click stop the log from following.
  const onPointerDown = (event: Event) => {
    if (event.target === scroller) follower.pointer(true);
  };
  const onKey = (event: Event) => {
    if (keyScrollsLog(event as KeyboardEvent)) follower.userInput();
  };
  const onPointerUp = () => follower.pointer(false);
  const observer = new ResizeObserver(() => follower.resized());
  observer.observe(scroller);
  for (const content of contents) observer.observe(content);
  const listeners: Array<[EventTarget, string, (event: Event) => void]> = [
    [scroller, "scroll", onScroll],
    [scroller, "wheel", onInput],
    [scroller, "touchmove", onInput],
    [scroller, "keydown", onKey],
    [scroller, "pointerdown", onPointerDown],
    [window, "pointerup", onPointerUp],
    [window, "pointercancel", onPointerUp],
  ];
  for (const [target, type, listener] of listeners) target.addEventListener(type, listener, { passive: true });
  return () => {
    observer.disconnect();
    for (const [target, type, listener] of listeners) target.removeEventListener(type, listener);
  };
}

/** The keys with which a reader scrolls a box, when no field or button takes them. */
const SCROLL_KEYS = new Set(["ArrowUp", "ArrowDown", "PageUp", "PageDown", "Home", "End", " "]);

/** Whether a key pressed in the log scrolls it: typing in a field or pressing a button does not. */
function keyScrollsLog(event: KeyboardEvent): boolean {
  if (!SCROLL_KEYS.has(event.key)) return false;
  const target = event.target instanceof Element ? event.target : null;
  if (target?.closest("input, textarea, select, [contenteditable]:not([contenteditable='false'])")) return false;
  return !(event.key === " " && target?.closest("button, summary, [role='button']"));
}
