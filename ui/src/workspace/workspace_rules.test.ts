import { describe, expect, it } from "vitest";
import { fileIconName, folderIconName } from "./file_icons";
import { nameFault } from "./name_check";
import { displayName, isUnder } from "./path_rules";
import { clampRevealPlace } from "./reveal_place";

describe("path rules", () => {
  it.each([
    ["/p/a", "/p/a", true],
    ["/p/a/b.ts", "/p/a", true],
    ["/p/ab", "/p/a", false],
    ["/p/a/b", "/p/a/", true],
    ["C:\\p\\a\\b.ts", "C:\\p\\a", true],
    ["C:\\p\\ab", "C:\\p\\a", false],
    ["C:\\p\\a", "C:\\p\\", true],
    ["/q/a", "/p", false],
  ])("%s under %s: %s", (path, folder, under) => {
    expect(isUnder(path, folder)).toBe(under);
  });

  it.each([
    ["/p/a/b.ts", "b.ts"],
    ["C:\\p\\x.md", "x.md"],
    ["mixed/a\\b", "b"],
    ["plain", "plain"],
  ])("the display name of %s is %s", (path, name) => {
    expect(displayName(path)).toBe(name);
  });
});

describe("icons", () => {
  it.each([
    ["a.ts", "typescript"],
    ["A.TSX", "typescript"],
    ["x.mjs", "javascript"],
    ["package.json", "json"],
    ["README.md", "markdown"],
    ["run.bash", "shell"],
    ["c.yml", "config"],
    ["logo.SVG", "image"],
    [".gitignore", "file"],
    ["Makefile", "file"],
    ["a.tar.gz", "file"],
    [".eslintrc.json", "json"],
  ])("%s shows %s", (name, icon) => {
    expect(fileIconName(name)).toBe(icon);
  });

  it("folders show open or closed", () => {
    expect([folderIconName(false), folderIconName(true)]).toEqual(["folder", "folder-open"]);
  });
});

describe("name checks, first failing one wins", () => {
  it.each([
    ["", [], "empty"],
    ["a/b", [], "separator"],
    ["a\\b", [], "separator"],
    ["a\u0007b", [], "control"],
    ["a\u007fb", [], "control"],
    ["a/\u0001", [], "separator"],
    [".", [], "dot"],
    ["..", [], "dot"],
    ["x.ts", ["x.ts"], "exists"],
    ["X.ts", ["x.ts"], null],
    ["...", [], null],
  ])("%j among %j: %s", (name, siblings, fault) => {
    expect(nameFault(name, siblings)).toBe(fault);
  });
});

describe("reveal clamping", () => {
  const lines = [5, 0, 12];
  const length = (line: number) => lines[line - 1];
  it.each([
    [{ line: 1, start: 1, end: 3 }, { line: 1, start: 1, end: 3 }],
    [{ line: 9, start: 2, end: 4 }, { line: 3, start: 2, end: 4 }],
    [{ line: 0, start: -3, end: 2 }, { line: 1, start: 0, end: 2 }],
    [{ line: 1, start: 9, end: 20 }, { line: 1, start: 5, end: 5 }],
    [{ line: 3, start: 6, end: 2 }, { line: 3, start: 6, end: 6 }],
    [{ line: 2, start: 1, end: 1 }, { line: 2, start: 0, end: 0 }],
  ])("%j lands on %j", (wanted, place) => {
    expect(clampRevealPlace(lines.length, length, wanted)).toEqual(place);
  });
});
