import { describe, expect, it } from "vitest";
import { pathParts } from "./path_parts";

const CASES: Array<{ path: string; name: string; head: string; tail: string }> = [
  { path: "README.md", name: "README.md", head: "", tail: "" },
  { path: "src/app.ts", name: "app.ts", head: "", tail: "src" },
  { path: ".spec/features/adicionar-uma-opcao/PHASES.md", name: "PHASES.md", head: ".spec/features", tail: "/adicionar-uma-opcao" },
  { path: "a/b/c/d/e.txt", name: "e.txt", head: "a/b/c", tail: "/d" },
  { path: "build/", name: "build/", head: "", tail: "" },
  { path: "docs/old notes/", name: "old notes/", head: "", tail: "docs" },
  { path: "dir with space/ação.md", name: "ação.md", head: "", tail: "dir with space" },
];

describe("a path's parts for its label", () => {
  it.each(CASES)("$path", ({ path, name, head, tail }) => {
    const parts = pathParts(path);
    expect(parts).toEqual({ name, head, tail });
    expect([parts.head + parts.tail, parts.name].filter(Boolean).join("/")).toBe(path);
  });
});
