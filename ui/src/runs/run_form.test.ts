import { beforeEach, describe, expect, it } from "vitest";
import { uiStore } from "../base/store";
import { defaultRunForm, runCommandLine, runOptionsFromForm, shellQuote, withRunProfile, type EffectiveRunForm } from "./run_form";

function form(change: Partial<EffectiveRunForm> = {}): EffectiveRunForm {
  return { ...defaultRunForm("claude"), model: null, testCmd: "", doc: "docs/PHASES.md", ...change };
}

describe("runOptionsFromForm", () => {
  it.each([
    { name: "maxCycles 0 sends 3", change: { maxCycles: "0" }, expected: { maxCycles: 3 } },
    { name: "maxCycles -2 sends 3", change: { maxCycles: "-2" }, expected: { maxCycles: 3 } },
    { name: "maxCycles 2.5 sends 3", change: { maxCycles: "2.5" }, expected: { maxCycles: 3 } },
    { name: "maxCycles empty sends 3", change: { maxCycles: "" }, expected: { maxCycles: 3 } },
    { name: "maxCycles ' 4 ' sends 4", change: { maxCycles: " 4 " }, expected: { maxCycles: 4 } },
    { name: "from 0 is omitted", change: { from: "0" }, expected: { from: undefined } },
    { name: "from a letter is omitted", change: { from: "a" }, expected: { from: undefined } },
    { name: "from 2 is sent", change: { from: "2" }, expected: { from: 2 } },
    { name: "an effort for cursor is dropped", change: { engine: "cursor" as const, effort: "high" }, expected: { effort: undefined } },
    { name: "an effort for claude is sent", change: { effort: "high" }, expected: { effort: "high" } },
    { name: "a blank test command is left out", change: { testCmd: "   " }, expected: { testCmd: undefined } },
    { name: "a test command is sent untrimmed", change: { testCmd: " npm test " }, expected: { testCmd: " npm test " } },
    { name: "a blank document is the project plan", change: { doc: "  " }, expected: { doc: ".spec/init/project-phases.md" } },
    { name: "no model choice sends no model", change: { model: null }, expected: { model: undefined } },
  ])("$name", ({ change, expected }) => {
    const options = runOptionsFromForm(form(change));
    for (const [key, value] of Object.entries(expected)) expect(options[key as keyof typeof options]).toEqual(value);
  });
});

describe("runCommandLine and shellQuote", () => {
  it.each([
    { name: "defaults", change: {}, expected: "scripts/vizorurur.ir --engine claude --max-cycles 3 docs/PHASES.md" },
    {
      name: "verify auto puts the assignment first",
      change: { verify: "auto" as const },
      expected: "DEVELOPER_VERIFY=auto scripts/vizorurur.ir --engine claude --max-cycles 3 docs/PHASES.md",
    },
    {
      name: "every option in order",
      change: { model: "sim-opus", effort: "max", from: "2", maxCycles: "5", testCmd: "npm test", verify: "off" as const, keepGoing: true },
      expected:
        'scripts/vizorurur.ir --engine claude --model sim-opus --effort max --from 2 --max-cycles 5 --test-cmd "npm test" --no-verify --keep-going docs/PHASES.md',
    },
    {
      name: "a document with a blank is double-quoted",
      change: { doc: "meus docs/PHASES.md" },
      expected: 'scripts/vizorurur.ir --engine claude --max-cycles 3 "meus docs/PHASES.md"',
    },
    { name: "cursor shows no effort", change: { engine: "cursor" as const, effort: "high" }, expected: "scripts/vizorurur.ir --engine cursor --max-cycles 3 docs/PHASES.md" },
  ])("$name", ({ change, expected }) => {
    expect(runCommandLine(runOptionsFromForm(form(change)))).toBe(expected);
  });

  it.each([
    ["plain/path_1.md:x=y@z%+,-", "plain/path_1.md:x=y@z%+,-"],
    ["", '""'],
    ["a b", '"a b"'],
    ['say "$HOME" `x` \\', '"say \\"\\$HOME\\" \\`x\\` \\\\"'],
    ["echo hi!", "'echo hi!'"],
    ["it's done!", "'it'\\''s done!'"],
  ])("shellQuote(%j) = %s", (input, expected) => {
    expect(shellQuote(input)).toBe(expected);
  });
});

describe("profiles", () => {
  beforeEach(() => uiStore.reset());

  const withModels = (ids: string[]) =>
    uiStore.setSlice("models", (models) => ({ claude: { ...models.claude, status: "ok", models: ids.map((id) => ({ id })) } }));

  it.each([
    { name: "fast picks the first haiku", profile: "fast" as const, ids: ["sim-opus", "sim-haiku-1", "sim-haiku-2"], expected: { maxCycles: "2", verify: "auto", effort: "low", model: "sim-haiku-1" } },
    { name: "quality picks opus", profile: "quality" as const, ids: ["sim-haiku", "sim-opus"], expected: { maxCycles: "5", verify: "always", effort: "high", model: "sim-opus" } },
    { name: "quality without a match keeps the default model", profile: "quality" as const, ids: ["sim-sonnet"], expected: { model: undefined } },
    { name: "without a loaded list the model is the default", profile: "fast" as const, ids: null, expected: { model: undefined, effort: "low" } },
    { name: "balanced resets to the defaults", profile: "balanced" as const, ids: ["sim-opus"], expected: { maxCycles: "3", verify: "always", effort: "", model: undefined } },
  ])("$name", ({ profile, ids, expected }) => {
    if (ids) withModels(ids);
    const applied = withRunProfile(uiStore.getState(), { ...defaultRunForm("claude"), keepGoing: true, model: "x" }, profile);
    expect(applied).toMatchObject({ ...expected, profile, keepGoing: true });
    expect(withRunProfile(uiStore.getState(), defaultRunForm("cursor"), "quality")).toMatchObject({ effort: "", model: undefined });
  });
});
