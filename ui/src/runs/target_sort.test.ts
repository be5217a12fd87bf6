import { describe, expect, it } from "vitest";
import { INITIAL_TARGET_SORT, nextTargetSort, sortTargets } from "./target_sort";

const targets = [
  { name: "Órbita", date: 100 },
  { name: "alfa", date: null },
  { name: "beta", date: 300 },
  { name: "Zeta", date: 100 },
  { name: "ordem", date: null },
];
const names = (sort = INITIAL_TARGET_SORT) => sortTargets(targets, sort).map((t) => t.name);

describe("targets order", () => {
  it.each([
    { name: "newest first at first, undated last, ties by name", sort: INITIAL_TARGET_SORT, expected: ["beta", "Órbita", "Zeta", "alfa", "ordem"] },
    { name: "oldest first keeps the undated last", sort: { column: "date" as const, ascending: true }, expected: ["Órbita", "Zeta", "beta", "alfa", "ordem"] },
    { name: "by name ignoring case and accents", sort: { column: "name" as const, ascending: true }, expected: ["alfa", "beta", "Órbita", "ordem", "Zeta"] },
  ])("$name", ({ sort, expected }) => {
    expect(names(sort)).toEqual(expected);
  });

  it("another column sorts ascending; the same column reverses", () => {
    expect(nextTargetSort(INITIAL_TARGET_SORT, "name")).toEqual({ column: "name", ascending: true });
    expect(nextTargetSort({ column: "name", ascending: true }, "name")).toEqual({ column: "name", ascending: false });
  });
});
