// File-tree nodes for tests, named by their paths.
import type { TreeNode } from "../workspace/tree_node";

export const dir = (path: string, children?: TreeNode[], ignored?: boolean): TreeNode => ({
  name: path.slice(path.lastIndexOf("/") + 1),
  path,
  kind: "dir",
  ...(children ? { children } : {}),
  ...(ignored ? { ignored } : {}),
});

export const file = (path: string): TreeNode => ({ name: path.slice(path.lastIndexOf("/") + 1), path, kind: "file" });
