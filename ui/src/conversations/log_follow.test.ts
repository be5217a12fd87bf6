import { describe, expect, it } from "vitest";
import { EndFollower, USER_SCROLL_MS, watchLogEnd, type ScrollBox } from "./log_follow";

/** A scroller whose position the browser clamps to its content, as a real one does. */
class Box implements ScrollBox {
  private top = 0;
  constructor(
    public scrollHeight: number,
    public clientHeight: number,
  ) {}
  get scrollTop() {
    return this.top;
  }
  set scrollTop(value: number) {
    this.top = Math.max(0, Math.min(value, this.scrollHeight - this.clientHeight));
  }
  /** The content or the box changes size; the position is clamped, never moved otherwise. */
  resize(scrollHeight: number, clientHeight: number) {
    this.scrollHeight = scrollHeight;
    this.clientHeight = clientHeight;
    this.scrollTop = this.top;
  }
}

type Step = (box: Box, follower: EndFollower<Box>, clock: { now: number }) => void;
/** The reader scrolls with the wheel; the scroll event arrives a moment later. */
const userScrollsTo = (top: number): Step => (box, follower, clock) => {
  follower.userInput();
  clock.now += 50;
  box.scrollTop = top;
  follower.scrolled();
};
/** Something other than the reader scrolls (the browser keeping a part in place, the list). */
const scrolledFor = (top: number): Step => (box, follower) => {
  box.scrollTop = top;
  follower.scrolled();
};
const resize = (scrollHeight: number, clientHeight: number): Step => (box, follower) => {
  box.resize(scrollHeight, clientHeight);
  follower.resized();
};
const later: Step = (_box, _follower, clock) => {
  clock.now += USER_SCROLL_MS + 1;
};
const toEnd: Step = (_box, follower) => follower.toEnd();

const CASES: Array<{ name: string; steps: Step[]; top: number; following: boolean }> = [
  { name: "its box gets shorter (the composer grows under it)", steps: [toEnd, resize(1000, 250)], top: 750, following: true },
  { name: "its content grows", steps: [toEnd, resize(1400, 300)], top: 1100, following: true },
  { name: "a scroll short of the end that the reader did not make is undone", steps: [toEnd, later, scrolledFor(640)], top: 700, following: true },
  { name: "the reader scrolled up: nothing moves it", steps: [toEnd, userScrollsTo(200), later, resize(1400, 250), scrolledFor(180)], top: 180, following: false },
  { name: "the reader came back to the end", steps: [toEnd, userScrollsTo(200), userScrollsTo(698), later, resize(1400, 300)], top: 1100, following: true },
  { name: "its content shrank under a following log (the position clamped)", steps: [toEnd, (box) => box.resize(600, 300), later, scrolledFor(300)], top: 300, following: true },
  {
    name: "dragging the scroll bar away stops it",
    steps: [toEnd, later, (_box, follower) => follower.pointer(true), scrolledFor(100), (_box, follower) => follower.pointer(false), later, resize(1200, 300)],
    top: 100,
    following: false,
  },
  {
    name: "a click elsewhere in the window (a release with no press on the log) is no scroll",
    steps: [toEnd, later, (_box, follower) => follower.pointer(false), scrolledFor(640), resize(1200, 300)],
    top: 900,
    following: true,
  },
  { name: "going to the end makes a reader's log follow again", steps: [userScrollsTo(100), toEnd, later, resize(1000, 250)], top: 750, following: true },
];

describe("the log's end follower", () => {
  it.each(CASES)("$name", ({ steps, top, following }) => {
    const box = new Box(1000, 300);
    const clock = { now: 0 };
    const follower = new EndFollower(() => box, () => clock.now);
    for (const step of steps) step(box, follower, clock);
    expect({ top: box.scrollTop, following: follower.isFollowing }).toEqual({ top, following });
  });

  it("waits for its scroller to be drawn", () => {
    let box: Box | null = null;
    const follower = new EndFollower<Box>(() => box);
    follower.toEnd();
    follower.resized();
    box = new Box(1000, 300);
    follower.resized();
    expect(box.scrollTop).toBe(700);
  });
});

describe("what counts as the reader scrolling the log", () => {
  /** A log holding a question's button and a reply field, as the page draws them. */
  function watchedLog() {
    const scroller = document.createElement("div");
    scroller.innerHTML = `<div><button type="button">Enviar</button><textarea></textarea></div>`;
    document.body.append(scroller);
    const calls: string[] = [];
    const follower = { scrolled: () => calls.push("scrolled"), resized: () => {}, userInput: () => calls.push("input"), pointer: (held: boolean) => calls.push(held ? "held" : "released") };
    const stop = watchLogEnd(follower, scroller, []);
    return { scroller, calls, stop, button: scroller.querySelector("button")!, field: scroller.querySelector("textarea")! };
  }

  const CASES: Array<{ name: string; act: (log: ReturnType<typeof watchedLog>) => void; calls: string[] }> = [
    { name: "a press on the scroll bar holds the pointer", act: ({ scroller }) => scroller.dispatchEvent(new Event("pointerdown", { bubbles: true })), calls: ["held"] },
    { name: "a click on a button in the log is no scrolling", act: ({ button }) => button.dispatchEvent(new Event("pointerdown", { bubbles: true })), calls: [] },
    { name: "Page Down on the log scrolls it", act: ({ scroller }) => scroller.dispatchEvent(new KeyboardEvent("keydown", { key: "PageDown", bubbles: true })), calls: ["input"] },
    { name: "typing in a reply field does not", act: ({ field }) => field.dispatchEvent(new KeyboardEvent("keydown", { key: "End", bubbles: true })), calls: [] },
    { name: "space on a button presses it", act: ({ button }) => button.dispatchEvent(new KeyboardEvent("keydown", { key: " ", bubbles: true })), calls: [] },
    { name: "a letter key does not scroll", act: ({ scroller }) => scroller.dispatchEvent(new KeyboardEvent("keydown", { key: "a", bubbles: true })), calls: [] },
  ];

  it.each(CASES)("$name", ({ act, calls }) => {
    const log = watchedLog();
    act(log);
    log.stop();
    log.scroller.remove();
    expect(log.calls).toEqual(calls);
  });
});
