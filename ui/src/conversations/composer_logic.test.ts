import { describe, expect, it } from "vitest";
import { aiContextArgs, type AiContextOptions } from "./ai_context_args";
import { attachablePath, composeWithAttachments } from "./compose_attachments";

const shot = { name: "print.png", path: "/a/att/print.png" };
const notes = { name: "notas\u0007.md", path: "/p/notas.md" };

describe("composeWithAttachments", () => {
  it.each([
    { name: "no items keeps the text", text: "oi", items: [], expected: "oi" },
    { name: "a blank text gives only the section", text: "  ", items: [shot], expected: "## Anexos\n- print.png — /a/att/print.png" },
    { name: "a text gets a blank line and the section", text: "veja", items: [shot], expected: "veja\n\n## Anexos\n- print.png — /a/att/print.png" },
    {
      name: "a text ending in the section gets the lines under it",
      text: "veja\n\n## Anexos\n- a — /a\n",
      items: [shot],
      expected: "veja\n\n## Anexos\n- a — /a\n- print.png — /a/att/print.png",
    },
    {
      name: "a later heading starts a new section",
      text: "## Anexos\n- a — /a\n## Outro",
      items: [shot],
      expected: "## Anexos\n- a — /a\n## Outro\n\n## Anexos\n- print.png — /a/att/print.png",
    },
    { name: "control characters in a name become _", text: "", items: [notes], expected: "## Anexos\n- notas_.md — /p/notas.md" },
  ])("$name", ({ text, items, expected }) => {
    expect(composeWithAttachments(text, items)).toBe(expected);
  });

  it("refuses a path with a line break", () => {
    expect(attachablePath("/p/a\nb.png")).toBe(false);
    expect(attachablePath("/p/ação.png")).toBe(true);
  });
});

describe("aiContextArgs", () => {
  it.each<{ options: AiContextOptions; expected: unknown }>([
    { options: { mode: "all", ids: ["architecture"], adopt: false }, expected: { preview: "/ai-context" } },
    { options: { mode: "include", ids: ["architecture", "AGENTS"], adopt: false }, expected: { preview: "/ai-context +AGENTS +architecture" } },
    { options: { mode: "exclude", ids: ["data_model"], adopt: true }, expected: { preview: "/ai-context -data_model --adopt" } },
    { options: { mode: "include", ids: [], adopt: false }, expected: { error: "Marque ao menos um artefato para o filtro +id." } },
    { options: { mode: "include", ids: ["nada"], adopt: false }, expected: { error: "Id de artefato desconhecido." } },
    {
      options: {
        mode: "exclude",
        ids: ["AGENTS", "CLAUDE", "project_overview", "architecture", "tech_stack", "coding_guidelines", "domain_rules", "api_contracts", "data_model", "dependencies"],
        adopt: false,
      },
      expected: { error: "Excluir os 10 artefatos não gera nada." },
    },
  ])("$options.mode $options.ids", ({ options, expected }) => {
    expect(aiContextArgs(options)).toEqual(expected);
  });
});
