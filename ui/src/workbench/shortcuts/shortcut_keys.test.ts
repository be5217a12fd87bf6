import { describe, expect, it } from "vitest";
import { isPaletteKey, isSearchKey, shortcutOf, type KeyPress } from "./shortcut_keys";

const press = (key: string, code: string, extra: Partial<KeyPress> = {}): KeyPress => ({
  key,
  code,
  ctrlKey: true,
  metaKey: false,
  altKey: false,
  shiftKey: false,
  isComposing: false,
  ...extra,
});

describe("shortcutOf", () => {
  it.each<[string, KeyPress, ReturnType<typeof shortcutOf>]>([
    ["Ctrl+1 is the first mode", press("1", "Digit1"), { kind: "mode", index: 0 }],
    ["Meta+5 is the fifth mode", press("5", "Digit5", { ctrlKey: false, metaKey: true }), { kind: "mode", index: 4 }],
    ["the numpad counts", press("3", "Numpad3"), { kind: "mode", index: 2 }],
    ["a layout whose top row gives & still reads the physical 1", press("&", "Digit1"), { kind: "mode", index: 0 }],
    ["Ctrl+6 is nothing", press("6", "Digit6"), null],
    ["Ctrl+Shift+1 is nothing", press("!", "Digit1", { shiftKey: true }), null],
    ["Ctrl+Alt+B is nothing", press("b", "KeyB", { altKey: true }), null],
    ["composing is nothing", press("b", "KeyB", { isComposing: true }), null],
    ["no Ctrl is nothing", press("b", "KeyB", { ctrlKey: false }), null],
    ["Ctrl+B is the sidebar", press("b", "KeyB"), { kind: "panel", panel: "sidebar" }],
    ["the physical key wins over the character", press("x", "KeyJ"), { kind: "panel", panel: "terminal" }],
    ["a character without a physical letter", press("L", ""), { kind: "panel", panel: "planejamento" }],
    ["Ctrl+. is focus", press(".", "Period"), { kind: "focus" }],
    ["Ctrl+K is no workbench shortcut", press("k", "KeyK"), null],
  ])("%s", (_name, event, expected) => expect(shortcutOf(event)).toEqual(expected));
});

describe("palette and search keys", () => {
  it.each<[string, KeyPress, boolean, boolean]>([
    ["Ctrl+K", press("k", "KeyK"), true, false],
    ["Ctrl+K in capitals", press("K", "KeyK"), true, false],
    ["Ctrl+Shift+K", press("K", "KeyK", { shiftKey: true }), false, false],
    ["Ctrl+Shift+F", press("F", "KeyF", { shiftKey: true }), false, true],
    ["Ctrl+Alt+Shift+F", press("F", "KeyF", { shiftKey: true, altKey: true }), false, false],
    ["Ctrl+F", press("f", "KeyF"), false, false],
  ])("%s", (_name, event, palette, search) => {
    expect(isPaletteKey(event)).toBe(palette);
    expect(isSearchKey(event)).toBe(search);
  });
});
