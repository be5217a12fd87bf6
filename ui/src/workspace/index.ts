// What the workspace area offers the areas above it: they reach it through here.
export { openFile, openTab } from "./editor_tabs";
export type { DiffTab } from "./editor_tabs";
export type { FileContent } from "./file_content";
export { acquireProjectWatch } from "./project_watch";
export type { TreeNode } from "./tree_node";
export { useProjectTree } from "./useProjectTree";
