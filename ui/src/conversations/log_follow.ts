// Keeps a scrolling log at its end while the reader has not scrolled away from it. Whether the
// log follows is decided by the scrolls that are not its own: a scroll that it made itself (to
// reach its end) never turns following off, so a scroll that lands short of the end because the
// box changed size in the same frame cannot stop it either.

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

/** Follows one scroller, reached through `box` (null while it is not drawn). */
export class EndFollower<Box extends ScrollBox = HTMLDivElement> {
  private following = true;
  /** Where the follower's own last scroll put the box, until the scroll event for it arrives. */
  private ownTop: number | null = null;

  constructor(private readonly box: () => Box | null) {}

  /** The scroller, or null while it is not drawn. */
  element(): Box | null {
    return this.box();
  }

  /** Whether the log keeps to its end when its box or its content changes size. */
  get isFollowing(): boolean {
    return this.following;
  }

  /**
   * To be called on every scroll event of the box. A scroll the follower made itself changes
   * nothing; any other scroll (the reader's wheel, keys, scroll bar, or a part brought into view)
   * makes the log follow again exactly when it left the box at its end.
   */
  scrolled(): void {
    const box = this.box();
    if (!box) return;
    const own = this.ownTop !== null && Math.abs(box.scrollTop - this.ownTop) < 1;
    this.ownTop = null;
    if (!own) this.following = atEnd(box);
  }

  /** To be called when the box or anything inside it changed size: a following log goes to its end. */
  resized(): void {
    if (this.following) this.toEnd();
  }

  /** Scrolls to the very end and follows from there on. */
  toEnd(): void {
    this.following = true;
    const box = this.box();
    if (!box) return;
    const before = box.scrollTop;
    box.scrollTop = box.scrollHeight - box.clientHeight;
    // Setting the same position fires no scroll event, so only a real move waits for one.
    if (Math.abs(box.scrollTop - before) >= 1) this.ownTop = box.scrollTop;
  }
}

/**
 * Makes the follower watch the scroller and each given part of its content: their changes of
 * size keep a following log at its end, the scroller's scrolls decide whether it follows.
 * Answers the function that stops watching.
 */
export function watchLogEnd(follower: Pick<EndFollower<ScrollBox>, "scrolled" | "resized">, scroller: HTMLElement, contents: readonly HTMLElement[]): () => void {
  const onScroll = () => follower.scrolled();
  const observer = new ResizeObserver(() => follower.resized());
  observer.observe(scroller);
  for (const content of contents) observer.observe(content);
  scroller.addEventListener("scroll", onScroll, { passive: true });
  return () => {
    observer.disconnect();
    scroller.removeEventListener("scroll", onScroll);
  };
}
