// The listings of the open ignored folders of one tree: each is listed once per tree generation
// (a nested one after its ignored ancestor's listing is in), answers of older requests are
// dropped, and folders that close lose their listing.
import { useEffect, useMemo, useRef, useState } from "react";
import { errorText, invokeCommand } from "../base/adapter";
import { foldersToList, indexTree, mergeTree, openIgnoredFolders, type Listing, type TreeIndex } from "./tree_model";
import type { TreeNode } from "./tree_node";

export function useLazyListings(
  root: string,
  nodes: TreeNode[] | null,
  generation: number,
  expanded: ReadonlySet<string>,
): { merged: TreeNode[] | null; index: TreeIndex | null; listings: ReadonlyMap<string, Listing> } {
  const [listings, setListings] = useState<ReadonlyMap<string, Listing>>(new Map());
  const requests = useRef(0);
  const merged = useMemo(() => (nodes ? mergeTree(nodes, listings) : null), [nodes, listings]);
  const index = useMemo(() => (merged ? indexTree(merged) : null), [merged]);

  useEffect(() => setListings(new Map()), [root]);

  useEffect(() => {
    if (!index) return;
    const open = openIgnoredFolders(index, expanded);
    const openPaths = new Set(open.map((folder) => folder.path));
    const wanted = foldersToList(open, listings, generation);
    const stale = [...listings.keys()].filter((path) => !openPaths.has(path));
    if (wanted.length === 0 && stale.length === 0) return;
    const next = new Map(listings);
    for (const path of stale) next.delete(path);
    for (const dir of wanted) {
      const request = ++requests.current;
      next.set(dir, { status: "loading", children: listings.get(dir)?.children ?? [], message: null, generation, request });
      const apply = (change: (listing: Listing) => Listing) =>
        setListings((current) => {
          const listing = current.get(dir);
          if (!listing || listing.request !== request) return current;
          return new Map(current).set(dir, change(listing));
        });
      invokeCommand<TreeNode[] | null>("fs_list_dir", { root, dir }).then(
        (children) => apply((listing) => ({ ...listing, status: "ok", children: children ?? [], message: null })),
        (error) => apply((listing) => ({ ...listing, status: "error", message: errorText(error) })),
      );
    }
    setListings(next);
  }, [root, index, expanded, generation, listings]);

  return { merged, index, listings };
}
