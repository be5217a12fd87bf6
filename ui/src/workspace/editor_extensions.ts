// The code editor's set-up: line numbers, active line, drawn selections, history, bracket
// matching, the standard and history keys, four-space indentation, the theme, and the find
// panel (literal, each match scrolled to the middle) whose host the find bar renders into.
import { defaultKeymap, history, historyKeymap, indentLess, indentMore } from "@codemirror/commands";
import { HighlightStyle, bracketMatching, indentUnit, syntaxHighlighting } from "@codemirror/language";
import { closeSearchPanel, search } from "@codemirror/search";
import { EditorSelection, EditorState, type Extension } from "@codemirror/state";
import {
  EditorView,
  drawSelection,
  highlightActiveLine,
  highlightActiveLineGutter,
  keymap,
  lineNumbers,
  type Command,
  type Panel,
} from "@codemirror/view";
import { tags } from "@lezer/highlight";
import { designTokens } from "../base/theme/tokens";

const INDENT = "    ";

/** Tab: four spaces at every cursor, or the selected lines indented when a selection is not empty. */
export const insertIndent: Command = (view) => {
  if (view.state.readOnly) return false;
  if (view.state.selection.ranges.some((range) => !range.empty)) return indentMore(view);
  view.dispatch(
    view.state.changeByRange((range) => ({
      changes: { from: range.from, insert: INDENT },
      range: EditorSelection.cursor(range.from + INDENT.length),
    })),
    { scrollIntoView: true, userEvent: "input" },
  );
  return true;
};

const removeIndent: Command = (view) => (view.state.readOnly ? false : indentLess(view));

const syntax = designTokens.syntax;
const highlight = HighlightStyle.define([
  { tag: tags.comment, ...syntax.comment },
  { tag: [tags.keyword, tags.modifier, tags.definitionKeyword], ...syntax.keyword },
  { tag: [tags.controlKeyword, tags.moduleKeyword], ...syntax.controlKeyword },
  { tag: [tags.string, tags.special(tags.string)], ...syntax.string },
  { tag: [tags.number, tags.bool], ...syntax.number },
  { tag: tags.regexp, ...syntax.regexp },
  { tag: tags.escape, ...syntax.escape },
  { tag: [tags.function(tags.variableName), tags.function(tags.propertyName)], ...syntax.function },
  { tag: [tags.typeName, tags.className, tags.namespace], ...syntax.type },
  { tag: [tags.variableName, tags.propertyName], ...syntax.variable },
  { tag: [tags.constant(tags.variableName), tags.atom], ...syntax.constant },
  { tag: tags.operator, ...syntax.operator },
  { tag: tags.tagName, ...syntax.tag },
  { tag: tags.angleBracket, ...syntax.tagPunctuation },
  { tag: tags.labelName, ...syntax.label },
  { tag: tags.invalid, ...syntax.invalid },
  { tag: tags.heading, ...syntax.heading },
  { tag: tags.emphasis, ...syntax.emphasis },
  { tag: tags.strong, ...syntax.strong },
]);

const theme = EditorView.theme(
  {
    // Sized by its holder and contained: a keystroke lays out and repaints the editor alone, not
    // the window's panels around it.
    "&": { height: "100%", contain: "strict", fontSize: "13px", backgroundColor: "var(--color-bg-app)", color: "var(--color-text)" },
    "&.cm-focused": { outline: "none" },
    ".cm-scroller": { fontFamily: designTokens.font.editor, lineHeight: "1.55" },
    ".cm-gutters": { backgroundColor: "var(--color-bg-app)", color: "var(--color-text-3)", border: "none" },
    ".cm-activeLine": { backgroundColor: "#ffffff08" },
    ".cm-activeLineGutter": { backgroundColor: "#ffffff08", color: "var(--color-text)" },
    ".cm-content": { caretColor: "var(--color-text-strong)" },
    ".cm-cursor": { borderLeftColor: "var(--color-text-strong)" },
    "&.cm-focused .cm-selectionBackground, .cm-selectionBackground, ::selection": { backgroundColor: "#264f78" },
    ".cm-searchMatch": { backgroundColor: "#613214", outline: "1px solid #8a4b1f" },
    ".cm-searchMatch-selected": { backgroundColor: "#515c6a" },
    ".cm-matchingBracket": { backgroundColor: "#ffffff1a", outline: "1px solid #ffffff33" },
    ".cm-panels": { backgroundColor: "var(--color-bg-panel)", borderColor: "var(--color-border-subtle)" },
  },
  { dark: true },
);

export interface EditorHooks {
  save: () => void;
  openFind: (view: EditorView) => boolean;
  /** The find panel's host element appears (or goes, with null). */
  onFindHost: (host: HTMLElement | null) => void;
  /** Every update of the view while the find panel is open. */
  onFindUpdate: () => void;
}

export function editorExtensions(hooks: EditorHooks): Extension[] {
  const findPanel = (): Panel => {
    const dom = document.createElement("div");
    dom.className = "cm-find-host";
    return {
      dom,
      top: true,
      mount: () => hooks.onFindHost(dom),
      update: () => hooks.onFindUpdate(),
      destroy: () => hooks.onFindHost(null),
    };
  };
  return [
    lineNumbers(),
    highlightActiveLineGutter(),
    highlightActiveLine(),
    drawSelection(),
    history(),
    bracketMatching(),
    indentUnit.of(INDENT),
    EditorState.tabSize.of(4),
    syntaxHighlighting(highlight),
    theme,
    search({
      top: true,
      literal: true,
      createPanel: findPanel,
      scrollToMatch: (range) => EditorView.scrollIntoView(range, { y: "center" }),
    }),
    keymap.of([
      { key: "Mod-s", run: () => (hooks.save(), true), preventDefault: true },
      { key: "Mod-f", run: hooks.openFind, preventDefault: true },
      { key: "Escape", run: closeSearchPanel },
      { key: "Tab", run: insertIndent, shift: removeIndent },
      ...defaultKeymap,
      ...historyKeymap,
    ]),
  ];
}
