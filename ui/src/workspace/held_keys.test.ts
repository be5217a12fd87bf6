import { describe, expect, it } from "vitest";
import { COMPOSING, dropHeldKeys, holdKeysFor, takeHeldKeys } from "./held_keys";

/** A field as the user left it: its text and the caret at `caret`. */
function typed(text: string, caret = text.length): HTMLTextAreaElement {
  const field = document.createElement("textarea");
  field.value = text;
  field.setSelectionRange(caret, caret);
  return field;
}

describe("keys held for a file's editor", () => {
  it("hands the typed text and its caret to that file once, and nothing to another file", () => {
    const hold = holdKeysFor("/p/a.c", typed("olá mundo", 3));
    expect(takeHeldKeys("/p/b.c")).toBeNull();
    expect(takeHeldKeys("/p/a.c")).toEqual({ text: "olá mundo", caret: 3 });
    expect(takeHeldKeys("/p/a.c")).toBeNull();
    hold.release();
  });

  it("takes nothing while a character is being composed, then takes it whole", () => {
    const field = typed("ol");
    const hold = holdKeysFor("/p/a.c", field);
    hold.composing(true);
    expect(takeHeldKeys("/p/a.c")).toBe(COMPOSING);
    field.value = "olá";
    hold.composing(false);
    expect(takeHeldKeys("/p/a.c")).toEqual({ text: "olá", caret: 3 });
    hold.release();
  });

  it("keeps what was typed when the keyboard goes elsewhere first, and puts it before what is typed later", () => {
    const first = holdKeysFor("/p/a.c", typed("abc", 1));
    first.release();
    const second = holdKeysFor("/p/a.c", typed("de"));
    expect(takeHeldKeys("/p/a.c")).toEqual({ text: "abcde", caret: 5 });
    second.release();
    expect(takeHeldKeys("/p/a.c")).toBeNull();
  });

  it("forgets the text of a file that could not be opened", () => {
    holdKeysFor("/p/a.c", typed("abc")).release();
    const hold = holdKeysFor("/p/a.c", typed("de"));
    dropHeldKeys("/p/a.c");
    expect(takeHeldKeys("/p/a.c")).toBeNull();
    hold.release();
    expect(takeHeldKeys("/p/a.c")).toBeNull();
  });
});
