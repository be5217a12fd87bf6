// The command palette's list: the window's commands, the project's feature folders and files,
// built in one pass and filtered by a substring, ignoring case and accents, that stops at 50 results.
import type { TreeNode } from "../../workspace/tree_node";
import { PANELS, type PanelName, type Visible } from "../../base/layout/layout_model";
import { MODES } from "../../base/store_state";
import { foldForSearch } from "../../base/text_fold";
import { translate } from "../../base/translate";

export type PaletteKind = "command" | "spec" | "file";

export interface PaletteEntry {
  id: string;
  kind: PaletteKind;
  label: string;
  /** The label without case and accents, for filtering. */
  search: string;
  reason: string | null;
  run: () => void;
}

export const SETTINGS_SECTIONS = [
  "engines",
  "notifications",
  "appearance",
  "integrations",
  "budget",
  "updates",
  "about",
] as const;

export const CONVERSATION_INTENTS = ["planning", "init", "chat", "ai-context"] as const;
export type ConversationIntent = (typeof CONVERSATION_INTENTS)[number];

export const PALETTE_LIMIT = 50;
const FEATURES = ".spec/features/";

export interface PaletteLayout {
  visible: Visible;
  focused: PanelName | null;
  hideReason(panel: PanelName): string | null;
}

export interface PaletteActions {
  switchMode(mode: string): void;
  openSettings(section: string): void;
  startIntent(intent: ConversationIntent): void;
  reveal(panel: PanelName): void;
  hide(panel: PanelName): void;
  toggleFocus(): void;
  openDocument(relativePath: string): void;
  openFile(path: string): void;
}

export interface PaletteSources {
  hasProject: boolean;
  root: string | null;
  tree: TreeNode[] | null;
  layout: PaletteLayout | null;
  startReason(intent: ConversationIntent): string | null;
  actions: PaletteActions;
}

/** The path of a tree node relative to the project root, with forward slashes. */
export function relativePath(root: string, path: string): string {
  let rest = path.startsWith(root) ? path.slice(root.length) : path;
  if (rest.includes("\\")) rest = rest.replace(/\\/g, "/");
  let start = 0;
  while (rest.charCodeAt(start) === 47) start += 1;
  return start === 0 ? rest : rest.slice(start);
}

function commandEntries(sources: PaletteSources): PaletteEntry[] {
  const { actions } = sources;
  const entries: PaletteEntry[] = [];
  const modeReason = sources.hasProject ? null : translate("mode.disabled");
  for (const mode of MODES) {
    entries.push({
      id: `mode:${mode}`,
      kind: "command",
      label: translate("palette.cmd.appMode", { label: translate(`mode.${mode}`) }),
      search: "",
      reason: modeReason,
      run: () => actions.switchMode(mode),
    });
  }
  for (const section of SETTINGS_SECTIONS) {
    entries.push({
      id: `settings:${section}`,
      kind: "command",
      label: translate("palette.cmd.settings", { label: translate(`settings.section.${section}`) }),
      search: "",
      reason: null,
      run: () => actions.openSettings(section),
    });
  }
  for (const intent of CONVERSATION_INTENTS) {
    entries.push({
      id: `intent:${intent}`,
      kind: "command",
      label: translate("palette.cmd.intent", { label: translate(`intents.${intent}`) }),
      search: "",
      reason: sources.startReason(intent),
      run: () => actions.startIntent(intent),
    });
  }
  const layout = sources.layout;
  if (layout) {
    for (const panel of PANELS) {
      const name = translate(`layout.${panel}`);
      entries.push(
        layout.visible[panel]
          ? {
              id: `panel:hide:${panel}`,
              kind: "command",
              label: translate("palette.cmd.panel.hide", { panel: name }),
              search: "",
              reason: layout.hideReason(panel),
              run: () => actions.hide(panel),
            }
          : {
              id: `panel:show:${panel}`,
              kind: "command",
              label: translate("palette.cmd.panel.show", { panel: name }),
              search: "",
              reason: null,
              run: () => actions.reveal(panel),
            },
      );
    }
    entries.push({
      id: "panel:focus",
      kind: "command",
      label: translate(layout.focused ? "palette.cmd.focus.exit" : "palette.cmd.focus"),
      search: "",
      reason: null,
      run: () => actions.toggleFocus(),
    });
  }
  for (const entry of entries) entry.search = foldForSearch(entry.label);
  return entries;
}

/**
 * A feature folder or a file of the tree. One class for the many tree entries keeps them cheap to
 * build: the id is computed when asked and the action lives on the prototype.
 */
class TreeEntry implements PaletteEntry {
  readonly reason = null;

  constructor(
    readonly kind: "spec" | "file",
    readonly label: string,
    readonly search: string,
    private readonly target: string,
    private readonly actions: PaletteActions,
  ) {}

  get id(): string {
    return this.kind === "file" ? `file:${this.target}` : `spec:${this.label}`;
  }

  run(): void {
    if (this.kind === "file") this.actions.openFile(this.target);
    else this.actions.openDocument(this.target);
  }
}

/** Walks the tree depth first: feature folders first, then every file. */
function treeEntries(root: string, tree: TreeNode[], actions: PaletteActions): PaletteEntry[] {
  const specs: PaletteEntry[] = [];
  const files: PaletteEntry[] = [];
  const stack: TreeNode[] = [];
  for (let index = tree.length - 1; index >= 0; index -= 1) stack.push(tree[index]);
  while (stack.length > 0) {
    const node = stack.pop()!;
    const relative = relativePath(root, node.path);
    if (node.kind === "dir") {
      if (relative.startsWith(FEATURES)) {
        const segment = relative.slice(FEATURES.length);
        if (segment !== "" && !segment.includes("/")) {
          specs.push(new TreeEntry("spec", segment, foldForSearch(segment), `${FEATURES}${segment}/SPEC.md`, actions));
        }
      }
      const children = node.children ?? [];
      for (let index = children.length - 1; index >= 0; index -= 1) stack.push(children[index]);
    } else {
      files.push(new TreeEntry("file", relative, foldForSearch(relative), node.path, actions));
    }
  }
  return specs.concat(files);
}

/** Every entry in order: modes, settings, conversations, panels, feature folders, files. */
export function buildPaletteEntries(sources: PaletteSources): PaletteEntry[] {
  const entries = commandEntries(sources);
  if (!sources.hasProject || !sources.root || !sources.tree) return entries;
  return entries.concat(treeEntries(sources.root, sources.tree, sources.actions));
}

/** The entries whose label contains the trimmed query, ignoring case and accents, at most 50. */
export function filterPaletteEntries(entries: readonly PaletteEntry[], query: string): PaletteEntry[] {
  const needle = foldForSearch(query.trim());
  const kept: PaletteEntry[] = [];
  for (const entry of entries) {
    if (needle === "" || entry.search.includes(needle)) {
      kept.push(entry);
      if (kept.length === PALETTE_LIMIT) break;
    }
  }
  return kept;
}
