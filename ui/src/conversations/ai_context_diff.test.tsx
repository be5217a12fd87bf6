import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it } from "vitest";
import { AiContextDiff } from "./AiContextDiff";
import { diffEntries, diffLineKind } from "./ai_context_diff";

describe("the /ai-context diff", () => {
  it.each([
    ["+++ b/AGENTS.md", "header"],
    ["--- a/AGENTS.md", "header"],
    ["@@ -1,2 +1,3 @@", "hunk"],
    ["+nova regra", "added"],
    ["-regra antiga", "removed"],
    ["---sem espaço", "removed"],
    ["diff --git a/x b/x", "meta"],
    ["index 123..456 100644", "meta"],
    ["new file mode 100644", "meta"],
    ["deleted file mode 100644", "meta"],
    ["\\ No newline at end of file", "meta"],
    [" contexto", "context"],
    ["", "context"],
  ])("%j is a %s line", (line, kind) => {
    expect(diffLineKind(line)).toBe(kind);
  });

  it("reads only well-formed entries", () => {
    expect(diffEntries(null)).toEqual([]);
    expect(diffEntries({ entries: [{ path: "a.md", status: "alterado", diff: "+x" }, { status: "alterado" }, "x", { path: "b.md", status: "igual" }] })).toEqual([
      { path: "a.md", changed: true, diff: "+x" },
      { path: "b.md", changed: false, diff: "" },
    ]);
  });

  it("summarises, shows changed diffs open as text and lets them be hidden", async () => {
    const user = userEvent.setup();
    const event = {
      type: "command.diff",
      entries: [
        { path: "AGENTS.md", status: "alterado", diff: "--- a/AGENTS.md\n+++ b/AGENTS.md\n@@ -1 +1 @@\n-velho\n+<b>novo</b>\n" },
        { path: "docs/agents/architecture.md", status: "alterado", diff: "" },
        { path: "CLAUDE.md", status: "sem alteração", diff: "" },
      ],
    };
    const { container } = render(<AiContextDiff event={event} />);
    expect(screen.getByText("2 alterado(s), 1 sem alteração")).toBeTruthy();
    const diff = screen.getByLabelText("Diff unificado");
    expect(Array.from(diff.children).map((line) => line.className)).toEqual([
      "diff-line diff-header",
      "diff-line diff-header",
      "diff-line diff-hunk",
      "diff-line diff-removed",
      "diff-line diff-added",
    ]);
    expect(container.querySelector("b")).toBeNull();
    expect(screen.getByText("(diff vazio)")).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Ocultar diff de CLAUDE.md" })).toBeNull();
    await user.click(screen.getByRole("button", { name: "Ocultar diff de AGENTS.md" }));
    expect(screen.queryByLabelText("Diff unificado")).toBeNull();
    expect(screen.getByRole("button", { name: "Mostrar diff de AGENTS.md" })).toBeTruthy();
  });
});
