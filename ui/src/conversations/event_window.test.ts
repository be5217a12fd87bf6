import { describe, expect, it } from "vitest";
import { EVENT_LIMIT, EventWindow } from "./event_window";

const range = (from: number, count: number): number[] => Array.from({ length: count }, (_, index) => from + index);
/** What a window of these events holds: their newest `EVENT_LIMIT`, in order. */
const newest = (events: readonly unknown[]): unknown[] => events.slice(Math.max(0, events.length - EVENT_LIMIT));

function appendOneByOne(window: EventWindow, events: readonly number[]): EventWindow {
  for (const event of events) window = window.append([event]);
  return window;
}

describe("the event window", () => {
  // Counts around the cap and around the moments the shared buffer is copied down.
  it.each([1, EVENT_LIMIT - 1, EVENT_LIMIT, EVENT_LIMIT + 1, 2 * EVENT_LIMIT, 2 * EVENT_LIMIT + 1, 3 * EVENT_LIMIT + 7])(
    "after %i single appends it holds the newest events in order",
    (count) => {
      const window = appendOneByOne(EventWindow.of([]), range(0, count));
      const expected = newest(range(0, count));
      expect(window.length).toBe(expected.length);
      expect(window.items()).toEqual(expected);
      expect([window.at(0), window.at(window.length - 1), window.at(-1), window.at(window.length)]).toEqual([expected[0], expected.at(-1), undefined, undefined]);
    },
  );

  it("a window a reader holds never changes, across the cap and the buffer's copies", () => {
    const held: Array<{ window: EventWindow; events: unknown[] }> = [];
    let window = EventWindow.of([]);
    let count = 0;
    for (const step of [3, EVENT_LIMIT, EVENT_LIMIT - 2, 1, EVENT_LIMIT + 5]) {
      window = appendOneByOne(window, range(count, step));
      count += step;
      held.push({ window, events: newest(range(0, count)) });
    }
    for (const { window: old, events } of held) {
      expect(old.items()).toEqual(events);
      expect(old.slice(0)).toEqual(events);
    }
  });

  it("appending to an older window again leaves the newer one as it was", () => {
    const older = appendOneByOne(EventWindow.of([]), range(0, EVENT_LIMIT));
    const newer = older.append(["a"]);
    const branch = older.append(["b", "c"]);
    expect(newer.items()).toEqual([...range(1, EVENT_LIMIT - 1), "a"]);
    expect(branch.items()).toEqual([...range(2, EVENT_LIMIT - 2), "b", "c"]);
    expect(newer.append(["d"]).at(EVENT_LIMIT - 1)).toBe("d");
    expect(branch.at(EVENT_LIMIT - 1)).toBe("c");
    expect(newer.at(EVENT_LIMIT - 1)).toBe("a");
  });

  it.each([
    { name: "a batch longer than the limit", start: [-1, -2], added: range(10, EVENT_LIMIT + 4) },
    { name: "a batch that pushes out part of the window", start: range(0, EVENT_LIMIT), added: [-1, -2] },
    { name: "a batch into a short window", start: [-1], added: range(0, 3) },
  ])("$name keeps the newest events", ({ start, added }) => {
    expect(EventWindow.of(start).append(added).items()).toEqual(newest([...start, ...added]));
  });

  it("takes the newest events of a longer list and keeps no hold on the list", () => {
    const list = range(0, EVENT_LIMIT + 3);
    const window = EventWindow.of(list);
    list.push(99);
    expect(window.items()).toEqual(range(3, EVENT_LIMIT));
  });

  it("gives a new window for new events and one frozen list per window", () => {
    const window = EventWindow.of(["a"]);
    expect(window.append([])).toBe(window);
    const next = window.append(["b"]);
    expect(next).not.toBe(window);
    expect(next.items()).toBe(next.items());
    expect(Object.isFrozen(next.items())).toBe(true);
  });

  it("finds events from either end and never one the cap dropped", () => {
    const event = { type: "message.text" };
    const window = appendOneByOne(EventWindow.of([]), range(0, EVENT_LIMIT + 2)).append([event, "x", event, "y"]);
    expect([window.find((item) => item === 5), window.find((item) => item === 6)]).toEqual([undefined, 6]);
    expect(window.find((item) => typeof item !== "number")).toBe(event);
    expect(window.lastIndexOf(event)).toBe(EVENT_LIMIT - 2);
    expect(window.slice(window.lastIndexOf(event) + 1)).toEqual(["y"]);
    expect([window.lastIndexOf(5), window.lastIndexOf("ausente")]).toEqual([-1, -1]);
  });
});
