import { describe, expect, it } from "vitest";
import { EndFollower, type ScrollBox } from "./log_follow";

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

type Step = (box: Box, follower: EndFollower<Box>) => void;
const userScrollsTo = (top: number): Step => (box, follower) => {
  box.scrollTop = top;
  follower.scrolled();
};
const resize = (scrollHeight: number, clientHeight: number): Step => (box, follower) => {
  box.resize(scrollHeight, clientHeight);
  follower.resized();
};
const toEnd: Step = (_box, follower) => follower.toEnd();
const scrollEventArrives: Step = (_box, follower) => follower.scrolled();

const CASES: Array<{ name: string; steps: Step[]; top: number; following: boolean }> = [
  { name: "its box gets shorter (the composer grows under it)", steps: [toEnd, scrollEventArrives, resize(1000, 250)], top: 750, following: true },
  { name: "its content grows", steps: [toEnd, scrollEventArrives, resize(1400, 300)], top: 1100, following: true },
  {
    name: "its box shrinks before the event of its own scroll arrives",
    steps: [toEnd, (box) => box.resize(1000, 200), scrollEventArrives, (_box, follower) => follower.resized()],
    top: 800,
    following: true,
  },
  { name: "the reader scrolled up: nothing moves it", steps: [toEnd, scrollEventArrives, userScrollsTo(200), resize(1400, 250)], top: 200, following: false },
  { name: "the reader came back to the end", steps: [toEnd, userScrollsTo(200), userScrollsTo(698), resize(1400, 300)], top: 1100, following: true },
  { name: "its content shrank under a following log (the position clamped)", steps: [toEnd, scrollEventArrives, (box) => box.resize(600, 300), scrollEventArrives], top: 300, following: true },
  { name: "a part brought into view away from the end stops it", steps: [toEnd, scrollEventArrives, userScrollsTo(400), resize(1000, 200)], top: 400, following: false },
  { name: "going to the end makes a reader's log follow again", steps: [userScrollsTo(100), toEnd, scrollEventArrives, resize(1000, 250)], top: 750, following: true },
];

describe("the log's end follower", () => {
  it.each(CASES)("$name", ({ steps, top, following }) => {
    const box = new Box(1000, 300);
    const follower = new EndFollower(() => box);
    for (const step of steps) step(box, follower);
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
