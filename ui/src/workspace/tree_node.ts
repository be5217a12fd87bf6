// A node of the project tree as the backend lists it.
export interface TreeNode {
  name: string;
  path: string;
  kind: "file" | "dir";
  children?: TreeNode[];
  ignored?: boolean;
}
