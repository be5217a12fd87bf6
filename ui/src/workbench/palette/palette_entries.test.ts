import { describe, expect, it, vi } from "vitest";
import type { TreeNode } from "../../workspace/tree_node";
import type { Visible } from "../../base/layout/layout_model";
import { buildPaletteEntries, filterPaletteEntries, type PaletteActions, type PaletteSources } from "./palette_entries";

const ROOT = "/p";
const dir = (path: string, children: TreeNode[]): TreeNode => ({ name: path.split("/").pop()!, path, kind: "dir", children });
const file = (path: string): TreeNode => ({ name: path.split("/").pop()!, path, kind: "file" });

const TREE: TreeNode[] = [
  dir("/p/.spec", [
    dir("/p/.spec/features", [dir("/p/.spec/features/login", [file("/p/.spec/features/login/SPEC.md"), dir("/p/.spec/features/login/notes", [])])]),
  ]),
  dir("/p/src", [file("/p/src/main.ts")]),
  file("/p/README.md"),
];

function actions(): PaletteActions {
  return {
    switchMode: vi.fn(),
    openSettings: vi.fn(),
    startIntent: vi.fn(),
    reveal: vi.fn(),
    hide: vi.fn(),
    toggleFocus: vi.fn(),
    openDocument: vi.fn(),
    openFile: vi.fn(),
  };
}

function sources(extra: Partial<PaletteSources> = {}): PaletteSources {
  const visible: Visible = { sidebar: false, center: false, planejamento: false, terminal: true };
  return {
    hasProject: true,
    root: ROOT,
    tree: TREE,
    layout: { visible, focused: null, hideReason: (panel) => (panel === "terminal" ? "Pelo menos um painel precisa ficar visível" : null) },
    startReason: () => null,
    actions: actions(),
    ...extra,
  };
}

describe("buildPaletteEntries", () => {
  it("lists commands, feature folders and files in order", () => {
    const entries = buildPaletteEntries(sources());
    expect(entries.map((entry) => entry.id)).toEqual([
      "mode:inicio", "mode:conversar", "mode:construir", "mode:revisar", "mode:codigo",
      "settings:engines", "settings:notifications", "settings:appearance", "settings:integrations",
      "settings:budget", "settings:updates", "settings:about",
      "intent:planning", "intent:init", "intent:chat", "intent:ai-context",
      "panel:show:sidebar", "panel:show:center", "panel:show:planejamento", "panel:hide:terminal", "panel:focus",
      "spec:login",
      "file:/p/.spec/features/login/SPEC.md", "file:/p/src/main.ts", "file:/p/README.md",
    ]);
    const byId = new Map(entries.map((entry) => [entry.id, entry]));
    expect(byId.get("mode:inicio")!.label).toBe("Modo Início");
    expect(byId.get("settings:budget")!.label).toBe("Configurações › Orçamento e metas");
    expect(byId.get("intent:init")!.label).toBe("Conversa: Descrever o projeto");
    expect(byId.get("panel:hide:terminal")).toMatchObject({ label: "Esconder Terminal", reason: "Pelo menos um painel precisa ficar visível" });
    expect(byId.get("panel:focus")!.label).toBe("Focar painel");
    expect(byId.get("file:/p/src/main.ts")).toMatchObject({ kind: "file", label: "src/main.ts" });
  });

  it("without a project the modes are disabled and there are no spec or file entries", () => {
    const entries = buildPaletteEntries(sources({ hasProject: false, root: null }));
    expect(entries.find((entry) => entry.id === "mode:codigo")!.reason).toBe("Abra um projeto para usar os modos");
    expect(entries.some((entry) => entry.kind !== "command")).toBe(false);
  });

  it("entries run their actions with their arguments", () => {
    const source = sources();
    const byId = new Map(buildPaletteEntries(source).map((entry) => [entry.id, entry]));
    byId.get("spec:login")!.run();
    byId.get("file:/p/README.md")!.run();
    byId.get("panel:show:sidebar")!.run();
    byId.get("settings:about")!.run();
    expect(source.actions.openDocument).toHaveBeenCalledWith(".spec/features/login/SPEC.md");
    expect(source.actions.openFile).toHaveBeenCalledWith("/p/README.md");
    expect(source.actions.reveal).toHaveBeenCalledWith("sidebar");
    expect(source.actions.openSettings).toHaveBeenCalledWith("about");
  });

  it("in focus mode the focus entry reads Sair do foco; without a layout there are no panel entries", () => {
    const focused = buildPaletteEntries(sources({ layout: { ...sources().layout!, focused: "terminal" } }));
    expect(focused.find((entry) => entry.id === "panel:focus")!.label).toBe("Sair do foco");
    expect(buildPaletteEntries(sources({ layout: null })).some((entry) => entry.id.startsWith("panel:"))).toBe(false);
  });
});

describe("filterPaletteEntries", () => {
  const entries = buildPaletteEntries(sources());
  it.each<[string, string, string[]]>([
    ["MODO in capitals finds the modes", "  MODO ", ["mode:inicio", "mode:conversar", "mode:construir", "mode:revisar", "mode:codigo"]],
    ["a path fragment finds the file", "src/ma", ["file:/p/src/main.ts"]],
    ["a mode typed without its accent", "modo inicio", ["mode:inicio"]],
    ["settings typed without cedilla and tilde", "configuracoes › orcamento", ["settings:budget"]],
    ["accents typed where the label has none are folded too", "MÓDO CÓDIGO", ["mode:codigo"]],
    ["nothing matches", "zzz", []],
  ])("%s", (_name, query, ids) => expect(filterPaletteEntries(entries, query).map((entry) => entry.id)).toEqual(ids));

  it("stops at 50 results, also for an empty query", () => {
    const many = buildPaletteEntries(sources({ tree: Array.from({ length: 200 }, (_, index) => file(`/p/f${index}.ts`)) }));
    expect(filterPaletteEntries(many, "")).toHaveLength(50);
    const files = filterPaletteEntries(many, ".ts");
    expect(files).toHaveLength(50);
    expect(files[0].label).toBe("f0.ts");
  });
});
