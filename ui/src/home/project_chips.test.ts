import { describe, expect, it } from "vitest";
import { projectChips, type ChipInput } from "./project_chips";

const onMain = { current: "main", detached: false, upstream: "origin/main", ahead: 0, behind: 0 };

describe("projectChips", () => {
  it.each<{ name: string; input: ChipInput; expected: Array<[string, string, boolean]> }>([
    { name: "nothing known, nothing pending: no chip", input: { branches: null, pending: 0, features: 0 }, expected: [] },
    {
      name: "without the branch information only pending and features show",
      input: { branches: null, pending: 1, features: 1 },
      expected: [["pending", "1 alteração pendente", false], ["features", "1 feature em .spec", false]],
    },
    {
      name: "a branch level with its upstream is synced",
      input: { branches: onMain, pending: 0, features: 0 },
      expected: [["branch", "main", true], ["sync", "sincronizado", false]],
    },
    {
      name: "a branch without upstream",
      input: { branches: { ...onMain, current: "feature/x", upstream: null, ahead: null, behind: null }, pending: 3, features: 2 },
      expected: [
        ["branch", "feature/x", true],
        ["sync", "sem upstream", false],
        ["pending", "3 alterações pendentes", false],
        ["features", "2 features em .spec", false],
      ],
    },
    {
      name: "ahead only still shows both counts",
      input: { branches: { ...onMain, ahead: 2 }, pending: 0, features: 0 },
      expected: [["branch", "main", true], ["sync", "↑2 ↓0", true]],
    },
    {
      name: "ahead and behind",
      input: { branches: { ...onMain, ahead: 1, behind: 4 }, pending: 0, features: 0 },
      expected: [["branch", "main", true], ["sync", "↑1 ↓4", true]],
    },
    {
      name: "a detached head has no upstream",
      input: { branches: { current: null, detached: true, upstream: null, ahead: null, behind: null }, pending: 0, features: 0 },
      expected: [["branch", "HEAD desanexado", false], ["sync", "sem upstream", false]],
    },
    {
      name: "a detached flag wins over a leftover branch name",
      input: { branches: { ...onMain, detached: true }, pending: 0, features: 0 },
      expected: [["branch", "HEAD desanexado", false], ["sync", "sincronizado", false]],
    },
  ])("$name", ({ input, expected }) => {
    expect(projectChips(input).map((chip) => [chip.kind, chip.text, chip.mono])).toEqual(expected);
  });

  it("only the pending chip takes the warning tone", () => {
    const chips = projectChips({ branches: onMain, pending: 2, features: 1 });
    expect(chips.filter((chip) => chip.warning).map((chip) => chip.kind)).toEqual(["pending"]);
  });
});
