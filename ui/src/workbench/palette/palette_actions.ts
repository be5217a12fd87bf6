// What the palette's entries do, over the store, the layout and the editor.
import { showStartComposer } from "../../conversations/start_screen";
import type { LayoutController } from "../../base/layout/layout_controller";
import { requestFocus } from "../../base/focus_requests";
import { goToMode, setScreen, showHome } from "../../base/navigation";
import { uiStore } from "../../base/store";
import { openFileWithKeyboard, openSettingsWithKeyboard, showPanelWithKeyboard, switchModeWithKeyboard } from "../shortcuts/keyboard_handover";
import type { ConversationIntent, PaletteActions } from "./palette_entries";

interface ArtifactFile {
  path?: unknown;
}

const stripDot = (path: string) => path.replace(/^\.\//, "");

/** Whether the current conversation lists the document (relative to the project) among its artifacts. */
function listedArtifact(relativePath: string): boolean {
  const artifacts = uiStore.getState().session.artifacts as { files?: ArtifactFile[] } | null;
  const files = Array.isArray(artifacts?.files) ? artifacts.files : [];
  return files.some((file) => typeof file.path === "string" && stripDot(file.path) === stripDot(relativePath));
}

/**
 * Opens a project document: in the documents viewer when the current conversation lists it,
 * else in the editor; either takes the keyboard. Nothing happens without a project.
 */
export function openProjectDocument(relativePath: string): void {
  const project = uiStore.getState().project.current;
  if (!project) return;
  if (listedArtifact(relativePath)) {
    uiStore.setSlice("ui", { artifactPath: relativePath });
    goToMode("conversar");
    requestFocus("center");
    return;
  }
  openFileWithKeyboard(`${project.path.replace(/[\\/]+$/, "")}/${stripDot(relativePath)}`);
}

/** Starts the screen of a kind of conversation, in a tab without a session. */
function startIntent(layout: LayoutController | null, intent: ConversationIntent): void {
  if (layout?.getSnapshot().layout?.planejamento.collapsed) layout.show("planejamento");
  if (intent !== "init") setScreen("project");
  showStartComposer(intent);
  if (intent === "init") showHome("list");
}

export function paletteActions(layout: LayoutController | null): PaletteActions {
  return {
    switchMode: switchModeWithKeyboard,
    openSettings: openSettingsWithKeyboard,
    startIntent: (intent) => startIntent(layout, intent),
    reveal: (panel) => layout && showPanelWithKeyboard(layout, panel, "reveal"),
    hide: (panel) => layout?.hide(panel),
    toggleFocus: () => layout?.toggleFocus(),
    openDocument: openProjectDocument,
    openFile: openFileWithKeyboard,
  };
}
