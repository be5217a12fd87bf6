import { describe, expect, it } from "vitest";
import { isUnder } from "./path_rules";
import { flattenRows, indexTree, openIgnoredFolders, prunedExpansion, type Listing, type NameFieldTarget, type TreeRows } from "./tree_model";
import type { TreeNode } from "./tree_node";
import { dir, file } from "../test/tree_nodes";


// /p/src holds an ignored out/ whose listing has an ignored cache/ and a plain gen/ with an ignored tmp/.
const tree: TreeNode[] = [
  dir("/p/src", [file("/p/src/a.ts"), dir("/p/src/lib", [file("/p/src/lib/b.ts")]), dir("/p/src/out", [dir("/p/src/out/cache", [], true), dir("/p/src/out/gen", [dir("/p/src/out/gen/tmp", undefined, true)])], true)]),
  file("/p/README.md"),
];
const index = indexTree(tree);

describe("the tree index", () => {
  it("knows every path and folder, and opens with Expandir tudo only the folders outside ignored ones", () => {
    expect(index.paths.has("/p/src/lib/b.ts")).toBe(true);
    expect(index.folders.has("/p/src/out/gen/tmp")).toBe(true);
    expect(index.folders.has("/p/README.md")).toBe(false);
    expect(index.expandable).toEqual(["/p/src", "/p/src/lib"]);
  });

  it("finds the ignored folders open all the way down, each with its parent when that one is ignored", () => {
    const cases: Array<[string[], Array<{ path: string; ancestor: string | null }>]> = [
      [["/p/src/out", "/p/src/out/cache"], []],
      [["/p/src", "/p/src/out", "/p/src/out/cache"], [{ path: "/p/src/out", ancestor: null }, { path: "/p/src/out/cache", ancestor: "/p/src/out" }]],
      [["/p/src", "/p/src/out", "/p/src/out/gen/tmp"], [{ path: "/p/src/out", ancestor: null }]],
      [["/p/src", "/p/src/out", "/p/src/out/gen", "/p/src/out/gen/tmp"], [{ path: "/p/src/out", ancestor: null }, { path: "/p/src/out/gen/tmp", ancestor: null }]],
    ];
    for (const [expanded, open] of cases) expect(openIgnoredFolders(index, new Set(expanded)), expanded.join(" ")).toEqual(open);
  });

  it("keeps open folders, and paths under an open ignored folder still being listed", () => {
    const expanded = new Set(["/p/src", "/p/src/out", "/p/src/out/x/y", "/p/gone"]);
    const listing = (status: Listing["status"]): Map<string, Listing> =>
      new Map([["/p/src/out", { status, children: [], message: null, generation: 1, request: 1 }]]);
    expect(prunedExpansion(index, expanded, listing("loading"), 1, isUnder)).toEqual(new Set(["/p/src", "/p/src/out", "/p/src/out/x/y"]));
    expect(prunedExpansion(index, expanded, listing("ok"), 1, isUnder)).toEqual(new Set(["/p/src", "/p/src/out"]));
  });
});

describe("the open rows", () => {
  const summary = (rows: TreeRows) =>
    Array.from({ length: rows.length }, (_, at) => {
      const row = rows.at(at);
      expect(rows.key(at)).toBe(row.key);
      return `${row.depth} ${row.type === "entry" ? `${row.key}${row.open ? " open" : ""}` : row.key}`;
    });
  const loading = new Map<string, Listing>([["/p/src/out", { status: "loading", children: [], message: null, generation: 1, request: 1 }]]);
  const open = new Set(["/p/src", "/p/src/out"]);
  const cases: Array<{ name: string; field: NameFieldTarget | null; expected: string[] }> = [
    {
      name: "entries of open folders, a listing still loading below its folder",
      field: null,
      expected: ["0 /p/src open", "1 /p/src/a.ts", "1 /p/src/lib", "1 /p/src/out open", "2 /p/src/out/cache", "2 /p/src/out/gen", "2 status:/p/src/out", "0 /p/README.md"],
    },
    {
      name: "a new item's field first in its folder",
      field: { mode: "create", parent: "/p/src", kind: "file" },
      expected: ["0 /p/src open", "1 field", "1 /p/src/a.ts", "1 /p/src/lib", "1 /p/src/out open", "2 /p/src/out/cache", "2 /p/src/out/gen", "2 status:/p/src/out", "0 /p/README.md"],
    },
    {
      name: "a rename's field in place of its entry",
      field: { mode: "rename", path: "/p/src/lib" },
      expected: ["0 /p/src open", "1 /p/src/a.ts", "1 field", "1 /p/src/out open", "2 /p/src/out/cache", "2 /p/src/out/gen", "2 status:/p/src/out", "0 /p/README.md"],
    },
  ];
  for (const { name, field, expected } of cases) {
    it(name, () => expect(summary(flattenRows(tree, "/p", open, loading, field))).toEqual(expected));
  }

  it("finds an entry's place, not a field's", () => {
    const rows = flattenRows(tree, "/p", open, loading, { mode: "rename", path: "/p/src/lib" });
    expect([rows.indexOfEntry("/p/src/out"), rows.indexOfEntry("/p/src/lib"), rows.indexOfEntry("/p/gone")]).toEqual([3, -1, -1]);
  });
});
