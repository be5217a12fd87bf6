import { beforeEach, describe, expect, it } from "vitest";
import { act, fireEvent, render, screen } from "@testing-library/react";
import { FakeShell, settle } from "../test/fake_shell";
import { uiStore } from "../base/store";
import { SearchView } from "./SearchView";

const result = (path: string, total = 1, truncated = false) => ({
  files: [{ path, matches: [{ line: 3, start: 4, end: 7, text: "let foo = 1;" }] }],
  total,
  truncated,
});

function mount() {
  const fake = new FakeShell().install();
  const searches = fake.defer("project_search");
  render(<SearchView root="/p/" />);
  const input = screen.getByLabelText("Termo da pesquisa no projeto");
  const search = (query: string) => {
    fireEvent.change(input, { target: { value: query } });
    fireEvent.keyDown(input, { key: "Enter" });
  };
  return { fake, searches, search };
}

beforeEach(() => uiStore.reset());

describe("the search view", () => {
  it("of two quick searches only the second's answer shows, whatever the order", async () => {
    const { searches, search } = mount();
    search("foo");
    search("bar");
    await act(async () => {
      searches[1].resolve(result("src/bar.ts"));
      searches[0].resolve(result("src/foo.ts"));
      await settle();
    });
    expect(screen.getAllByTestId("search-group").map((group) => group.getAttribute("data-path"))).toEqual(["src/bar.ts"]);
  });

  it("a blank query runs nothing and keeps the result; a new search expands collapsed groups", async () => {
    const { fake, searches, search } = mount();
    search("foo");
    await act(async () => {
      searches[0].resolve(result("src/foo.ts", 2500, true));
      await settle();
    });
    expect(screen.getByText("2500 resultados em 1 arquivos")).toBeTruthy();
    expect(screen.getByText("Mostrando só as primeiras 2000 ocorrências. Refine a pesquisa.")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Recolher ou expandir src/foo.ts" }));
    expect(screen.queryByTestId("search-result")).toBeNull();
    search("   ");
    expect(fake.callsOf("project_search")).toHaveLength(1);
    expect(screen.getAllByTestId("search-group")).toHaveLength(1);
    search("foo");
    await act(async () => {
      searches[1].resolve(result("src/foo.ts"));
      await settle();
    });
    expect(screen.getAllByTestId("search-result")).toHaveLength(1);
  });

  it("an empty answer says so, a failure shows as an alert, and a match opens its file at its place", async () => {
    const { fake, searches, search } = mount();
    search("nada");
    await act(async () => {
      searches[0].resolve({ files: [], total: 0, truncated: false });
      await settle();
    });
    expect(screen.getByText("Nenhum resultado")).toBeTruthy();
    search("x");
    await act(async () => {
      searches[1].reject("não foi possível ler /p: sumiu");
      await settle();
    });
    expect(screen.getByRole("alert").textContent).toBe("Falha na pesquisa: não foi possível ler /p: sumiu");
    search("foo");
    await act(async () => {
      searches[2].resolve(result("src/foo.ts"));
      await settle();
    });
    fireEvent.click(screen.getByRole("button", { name: "Abrir src/foo.ts na linha 3" }));
    const editor = uiStore.getState().editor;
    expect(editor.reveal).toMatchObject({ path: "/p/src/foo.ts", line: 3, start: 4, end: 7 });
    expect(editor.active).toBe("file:/p/src/foo.ts");
    expect(fake.callsOf("project_search")[0].args).toEqual({ root: "/p/", query: "nada", caseSensitive: false });
  });
});
