import { render, screen, waitFor } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import { uiStore } from "../base/store";
import { FakeShell } from "../test/fake_shell";
import { conversationDocuments, readDocument } from "./conversation_documents";
import { DocumentsPanel } from "./DocumentsPanel";

const content = (text: string, extra: Record<string, unknown> = {}) => ({ text, encoding: "utf-8", eol: "lf", finalNewline: true, mtime: 1, ...extra });

describe("conversation documents", () => {
  it("takes listed files by name and falls back to the slug's folder for the others", () => {
    const documents = conversationDocuments({ slug: "login", files: [{ path: "docs/x/SPEC.md", change: "criado" }, "outro/PLAN.md"] });
    expect(documents).toEqual([
      { kind: "spec", path: "docs/x/SPEC.md", listed: true },
      { kind: "plan", path: "outro/PLAN.md", listed: true },
      { kind: "phases", path: ".spec/features/login/PHASES.md", listed: false },
    ]);
    expect(conversationDocuments({ files: [] })).toEqual([]);
  });

  it.each([
    { name: "CRLF with a final newline", answer: content("a\nb", { eol: "crlf" }), text: "a\r\nb\r\n" },
    { name: "LF without a final newline", answer: content("a\nb", { finalNewline: false }), text: "a\nb" },
  ])("rebuilds $name", async ({ answer, text }) => {
    new FakeShell().install().answer("file_read", answer);
    await expect(readDocument("/p/SPEC.md")).resolves.toBe(text);
  });

  it("rejects an answer without a finite mtime", async () => {
    new FakeShell().install().answer("file_read", content("a", { mtime: null }));
    await expect(readDocument("/p/PHASES.md")).rejects.toThrow();
  });
});

describe("DocumentsPanel", () => {
  beforeEach(() => {
    uiStore.reset();
    uiStore.setSlice("project", { current: { path: "/p", hasGit: true } });
  });

  it("shows a listed document's failure, disables an unlisted missing one and opens the first available", async () => {
    new FakeShell()
      .install()
      .answer("project_watch", null)
      .respond("file_read", ({ path }) => {
        if (path === "/p/.spec/features/login/SPEC.md") return content("# Especificação\n\nlogin com e-mail");
        if (path === "/p/.spec/features/login/PLAN.md") throw "permissão negada";
        throw "não existe";
      });
    uiStore.setSlice("session", {
      artifacts: { slug: "login", files: [{ path: ".spec/features/login/SPEC.md" }, { path: ".spec/features/login/PLAN.md" }] },
    });
    render(<DocumentsPanel />);
    await screen.findByText("login com e-mail", {}, { timeout: 10_000 });
    expect(screen.getByRole("tab", { name: "Especificação" }).getAttribute("aria-selected")).toBe("true");
    const phases = screen.getByRole("tab", { name: "Fases" });
    expect(phases).toHaveProperty("disabled", true);
    expect(phases.getAttribute("title")).toBe("Fases ainda não existe para esta conversa.");
    screen.getByRole("tab", { name: "Plano" }).click();
    await waitFor(() => expect(screen.getByRole("alert").textContent).toBe("Falha ao abrir o artefato: permissão negada"));
  });
});
