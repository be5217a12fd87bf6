// The tree as the Files tab shows it: the loaded nodes merged with the listings of open ignored
// folders, flattened to the rows that are open, plus the rules that keep the expansion and the
// lazy listings in step with it.
import type { TreeNode } from "./tree_node";

export interface Listing {
  status: "loading" | "ok" | "error";
  children: TreeNode[];
  message: string | null;
  generation: number;
  request: number;
}

export type Listings = ReadonlyMap<string, Listing>;

/** The name field shown in the tree: a new item inside `parent`, or a rename of `path`. */
export type NameFieldTarget = { mode: "create"; parent: string; kind: "file" | "dir" } | { mode: "rename"; path: string };

export type TreeRow =
  | { type: "entry"; node: TreeNode; depth: number; open: boolean; key: string }
  | { type: "status"; folder: string; depth: number; listing: Listing; key: string }
  | { type: "field"; depth: number; target: NameFieldTarget; node: TreeNode | null; key: string };

/** The loaded nodes with every listed ignored folder's entries as its children. */
export function mergeTree(nodes: readonly TreeNode[], listings: Listings): TreeNode[] {
  if (listings.size === 0) return nodes as TreeNode[];
  const merge = (list: readonly TreeNode[]): TreeNode[] =>
    list.map((node) => {
      if (node.kind !== "dir") return node;
      const listing = node.ignored ? listings.get(node.path) : undefined;
      const children = listing ? listing.children : node.children;
      return children ? { ...node, children: merge(children) } : node;
    });
  return merge(nodes);
}

/** An ignored folder of the merged tree with the folders on the way down to it, top first. */
interface IgnoredFolder {
  path: string;
  above: readonly string[];
  /** Its parent, when that is an ignored folder too. */
  ancestor: string | null;
}

/** What the Files tab looks up in one merged tree, gathered in a single walk when the tree changes. */
export interface TreeIndex {
  /** Every path, folders and files. */
  paths: ReadonlySet<string>;
  folders: ReadonlySet<string>;
  /** The folders "Expandir tudo" opens: those neither ignored nor below an ignored folder. */
  expandable: readonly string[];
  /** The ignored folders, top to bottom. */
  ignored: readonly IgnoredFolder[];
}

export function indexTree(merged: readonly TreeNode[]): TreeIndex {
  const paths = new Set<string>();
  const folders = new Set<string>();
  const expandable: string[] = [];
  const ignored: IgnoredFolder[] = [];
  const above: string[] = [];
  const walk = (list: readonly TreeNode[], parentIgnored: boolean, belowIgnored: boolean) => {
    for (const node of list) {
      paths.add(node.path);
      if (node.kind !== "dir") continue;
      folders.add(node.path);
      if (node.ignored) ignored.push({ path: node.path, above: above.slice(), ancestor: parentIgnored ? above[above.length - 1] : null });
      else if (!belowIgnored) expandable.push(node.path);
      if (!node.children) continue;
      above.push(node.path);
      walk(node.children, node.ignored === true, belowIgnored || node.ignored === true);
      above.pop();
    }
  };
  walk(merged, false, false);
  return { paths, folders, expandable, ignored };
}

export interface OpenIgnored {
  path: string;
  /** Its parent, when that is an open ignored folder too. */
  ancestor: string | null;
}

/** The open ignored folders (open themselves and every folder above), top to bottom. */
export function openIgnoredFolders(index: TreeIndex, expanded: ReadonlySet<string>): OpenIgnored[] {
  const open: OpenIgnored[] = [];
  for (const folder of index.ignored) {
    if (expanded.has(folder.path) && folder.above.every((path) => expanded.has(path))) open.push({ path: folder.path, ancestor: folder.ancestor });
  }
  return open;
}

/** The open ignored folders that need a listing of this generation now. */
export function foldersToList(open: readonly OpenIgnored[], listings: Listings, generation: number): string[] {
  const current = (path: string) => listings.get(path)?.generation === generation;
  return open
    .filter((folder) => !current(folder.path))
    .filter((folder) => folder.ancestor === null || (current(folder.ancestor) && listings.get(folder.ancestor)!.status === "ok"))
    .map((folder) => folder.path);
}

/**
 * The expansion kept: folders of the merged tree, plus the paths strictly under an open ignored
 * folder whose listing of this generation is missing or still loading.
 */
export function prunedExpansion(
  index: TreeIndex,
  expanded: ReadonlySet<string>,
  listings: Listings,
  generation: number,
  isUnderFolder: (path: string, folder: string) => boolean,
): Set<string> {
  const waiting = openIgnoredFolders(index, expanded)
    .map((folder) => folder.path)
    .filter((path) => {
      const listing = listings.get(path);
      return !listing || listing.generation !== generation || listing.status === "loading";
    });
  const kept = new Set<string>();
  for (const path of expanded) {
    if (index.folders.has(path) || waiting.some((folder) => path !== folder && isUnderFolder(path, folder))) kept.add(path);
  }
  return kept;
}

/** The entries directly inside a folder (the root's when `folder` is the root). */
export function entriesOf(merged: readonly TreeNode[], folder: string, root: string): TreeNode[] | null {
  if (folder === root) return merged as TreeNode[];
  let found: TreeNode[] | null = null;
  const walk = (list: readonly TreeNode[]) => {
    for (const node of list) {
      if (found) return;
      if (node.path === folder) {
        found = node.children ?? [];
        return;
      }
      if (node.children) walk(node.children);
    }
  };
  walk(merged);
  return found;
}

/**
 * The open rows, top to bottom. An entry row is kept as its node and depth, and its row object is
 * made only when asked for: a tree opened all the way holds far more rows than ever show.
 */
export class TreeRows {
  constructor(
    private readonly nodes: ReadonlyArray<TreeNode | null>,
    private readonly depths: ArrayLike<number>,
    /** The rows that are not entries (the name field, listing states), by place. */
    private readonly others: ReadonlyMap<number, TreeRow>,
    private readonly expanded: ReadonlySet<string>,
  ) {}

  static readonly EMPTY = new TreeRows([], new Uint16Array(0), new Map(), new Set());

  get length(): number {
    return this.nodes.length;
  }

  at(index: number): TreeRow {
    const node = this.nodes[index];
    if (!node) return this.others.get(index)!;
    return { type: "entry", node, depth: this.depths[index], open: node.kind === "dir" && this.expanded.has(node.path), key: node.path };
  }

  key(index: number): string {
    return this.nodes[index]?.path ?? this.others.get(index)!.key;
  }

  /** The place of the entry row of `path`; -1 when no such row is open. */
  indexOfEntry(path: string): number {
    return this.nodes.findIndex((node) => node !== null && node.path === path);
  }
}

/** The open rows, with the name field and the listing states in their places. */
export function flattenRows(
  merged: readonly TreeNode[],
  root: string,
  expanded: ReadonlySet<string>,
  listings: Listings,
  field: NameFieldTarget | null,
): TreeRows {
  const createIn = field?.mode === "create" ? field.parent : null;
  const renaming = field?.mode === "rename" ? field.path : null;
  // Two walks: the first counts the rows, so the second fills arrays of their final size
  // (growing arrays of a hundred thousand rows row by row costs more than the walk itself).
  const walkRows = (entry: (node: TreeNode, depth: number) => void, other: (row: TreeRow) => void) => {
    const walk = (list: readonly TreeNode[], depth: number, parent: string) => {
      if (createIn === parent) other({ type: "field", depth, target: field!, node: null, key: "field" });
      for (const node of list) {
        if (renaming === node.path) other({ type: "field", depth, target: field!, node, key: "field" });
        else entry(node, depth);
        if (node.kind !== "dir" || !expanded.has(node.path)) continue;
        walk(node.children ?? [], depth + 1, node.path);
        const listing = node.ignored ? listings.get(node.path) : undefined;
        if (listing && listing.status !== "ok") {
          other({ type: "status", folder: node.path, depth: depth + 1, listing, key: `status:${node.path}` });
        }
      }
    };
    walk(merged, 0, root);
  };
  let count = 0;
  walkRows(
    () => (count += 1),
    () => (count += 1),
  );
  const nodes = new Array<TreeNode | null>(count).fill(null);
  const depths = new Uint16Array(count);
  const others = new Map<number, TreeRow>();
  let at = 0;
  walkRows(
    (node, depth) => {
      nodes[at] = node;
      depths[at++] = depth;
    },
    (row) => {
      others.set(at, row);
      depths[at++] = row.depth;
    },
  );
  return new TreeRows(nodes, depths, others, expanded);
}

/** The folders on the way down to `path` (those it lies strictly under), top first. */
export function foldersAbove(merged: readonly TreeNode[], path: string, isUnderFolder: (path: string, folder: string) => boolean): string[] {
  const chain: string[] = [];
  let level: readonly TreeNode[] = merged;
  for (;;) {
    const next = level.find((node) => node.kind === "dir" && node.path !== path && isUnderFolder(path, node.path));
    if (!next) return chain;
    chain.push(next.path);
    level = next.children ?? [];
  }
}

/** The node at a path, when the merged tree holds it. */
export function findNode(merged: readonly TreeNode[], path: string, isUnderFolder: (path: string, folder: string) => boolean): TreeNode | null {
  let level: readonly TreeNode[] = merged;
  for (;;) {
    const exact = level.find((node) => node.path === path);
    if (exact) return exact;
    const next = level.find((node) => node.kind === "dir" && isUnderFolder(path, node.path));
    if (!next) return null;
    level = next.children ?? [];
  }
}
