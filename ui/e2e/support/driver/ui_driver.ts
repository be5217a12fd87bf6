// One window of the interface as a test drives it, whatever engine shows it: Chromium through
// Playwright (against the test host) or WebKitGTK through its WebDriver (the desktop program).
// The steps both engines take are written once against this interface.

/** A box in the window's viewport, in CSS pixels. */
export interface Box {
  left: number;
  top: number;
  width: number;
  height: number;
}

/** A point in the window's viewport, in CSS pixels. */
export interface Point {
  x: number;
  y: number;
}

/** The first element that matches a CSS selector and, when given, whose visible text or accessible name is `name`. */
export interface Target {
  css: string;
  name?: string;
}

export type Engine = "chromium" | "webkitgtk";

/** A page function: it runs in the page and may only use its own arguments (JSON values). */
export type PageFunction<A extends unknown[], R> = (...args: A) => R | Promise<R>;

export interface UiDriver {
  readonly engine: Engine;
  /** Makes the viewport `width`×`height` CSS pixels and checks that the page reports that size. */
  setSize(width: number, height: number): Promise<void>;
  /** The target's box, or null while there is none; with `reveal`, once scrolled into view. */
  box(target: Target, reveal?: boolean): Promise<Box | null>;
  /** A pointer click (move, press, release) at a viewport point, as a person's pointer makes it. */
  clickAt(x: number, y: number): Promise<void>;
  /** A pointer drag: pressed at `from`, moved in a few steps to `to`, released there. */
  drag(from: Point, to: Point): Promise<void>;
  /** Types text into whatever has the focus, key by key. */
  type(text: string): Promise<void>;
  /** Presses one key (a WebDriver key name: "Enter", "Escape", ...). */
  press(key: "Enter" | "Escape" | "Tab" | "ArrowDown" | "ArrowUp"): Promise<void>;
  /** Presses a letter or digit key with Ctrl held, as a window shortcut ("k" for Ctrl+K). */
  pressWithCtrl(key: string): Promise<void>;
  /** Runs a page function with JSON arguments and answers its JSON result. */
  evaluate<A extends unknown[], R>(fn: PageFunction<A, R>, ...args: A): Promise<R>;
  /** Calls a backend command as the window would; answers its result or fails with its error. */
  call(command: string, args?: Record<string, unknown>): Promise<unknown>;
  /** Loads the page again (after preferences changed behind it). */
  reload(): Promise<void>;
  /** Saves a PNG of the window under build/screenshots/. */
  screenshot(name: string): Promise<void>;
  /** Uncaught errors the page reported so far (empty where the engine does not report them). */
  errors(): string[];
}

/** The target of a test id. */
export const testId = (id: string, name?: string): Target => ({ css: `[data-testid="${id}"]`, name });

/** The centre of a box. */
export const centre = (box: Box): Point => ({ x: box.left + box.width / 2, y: box.top + box.height / 2 });
