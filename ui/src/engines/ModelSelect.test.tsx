import { fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import type { ModelsRecord } from "../base/store_state";
import { ModelSelect } from "./ModelSelect";
import { modelSelectProps, type ModelSelectProps } from "./model_select_props";

const entry = (patch: Partial<ModelsRecord>): ModelsRecord => ({
  models: [],
  status: "ok",
  reason: null,
  enginePath: "/bin/codex",
  defaultModel: null,
  defaultState: "ready",
  saveError: null,
  warnings: [],
  ...patch,
});

const listed = [{ id: "gpt-5", label: "GPT-5" }, { id: "gpt-5-mini", label: "GPT-5 mini" }, { id: "o3" }];

describe("modelSelectProps", () => {
  it.each([
    { name: "a disabled selector keeps showing its choice", entry: entry({ models: listed }), value: "gpt-5", reason: "a sessão está ocupada", expected: { value: "gpt-5", status: "ok", disabledReason: "a sessão está ocupada", unverified: false } },
    { name: "a disabled selector is never unverified", entry: entry({ status: "loading" }), value: "o3", reason: "não instalado", expected: { value: "o3", disabledReason: "não instalado", unverified: false } },
    { name: "a choice while loading is unverified", entry: entry({ status: "loading" }), value: "o3", reason: null, expected: { value: "o3", status: "loading", unverified: true } },
    { name: "a choice after an error is unverified and keeps the reason", entry: entry({ status: "error", reason: "falhou" }), value: "o3", reason: null, expected: { reason: "falhou", unverified: true } },
    { name: "no choice is never unverified", entry: entry({ status: "error" }), value: null, reason: null, expected: { value: null, unverified: false } },
    { name: "a listed choice is verified and a model without label shows its id", entry: entry({ models: listed }), value: "o3", reason: null, expected: { unverified: false, models: [...listed.slice(0, 2), { id: "o3", label: "o3" }] } },
  ])("$name", ({ entry: record, value, reason, expected }) => {
    expect(modelSelectProps(record, value, reason)).toMatchObject(expected);
  });
});

function show(props: Partial<ModelSelectProps> = {}) {
  const onChange = vi.fn();
  const base = modelSelectProps(entry({ models: listed }), null, null);
  render(<ModelSelect label="Modelo" {...base} {...props} onChange={onChange} />);
  return onChange;
}

const options = () => screen.queryAllByRole("option").map((option) => option.firstChild?.textContent);

describe("ModelSelect", () => {
  it("filters by id or label, puts an unlisted value first and chooses with the keyboard", async () => {
    const user = userEvent.setup();
    const onChange = show({ value: "gpt-4" });
    const button = screen.getByRole("button", { name: "Modelo: gpt-4" });
    await user.click(button);
    expect(options()).toEqual(["Padrão da engine", "gpt-4", "GPT-5", "GPT-5 mini", "o3"]);
    await user.keyboard("  MINI ");
    expect(options()).toEqual(["Padrão da engine", "GPT-5 mini"]);
    await user.keyboard("{ArrowDown}{End}{Enter}");
    expect(onChange).toHaveBeenCalledWith("gpt-5-mini");
    expect(screen.queryByRole("listbox")).toBeNull();
    expect(document.activeElement).toBe(button);
  });

  it("closes on Escape returning the focus, on a click outside, and says when nothing matches", async () => {
    const user = userEvent.setup();
    const onChange = show();
    const button = screen.getByRole("button", { name: "Modelo: Padrão da engine" });
    await user.click(button);
    await user.keyboard("{ArrowDown}{ArrowDown}");
    await user.keyboard("x");
    expect(screen.getByRole("textbox", { name: "Buscar modelo" })).toHaveProperty("value", "x");
    expect(screen.getByText("Nenhum modelo encontrado")).toBeTruthy();
    await user.keyboard("{Escape}");
    expect(screen.queryByRole("listbox")).toBeNull();
    expect(document.activeElement).toBe(button);
    await user.click(button);
    fireEvent.pointerDown(document.body);
    expect(screen.queryByRole("listbox")).toBeNull();
    expect(onChange).not.toHaveBeenCalled();
  });

  it.each([
    { name: "unsupported without reason", props: { status: "unsupported" }, reason: "A escolha de modelo não está disponível nesta engine." },
    { name: "unsupported with reason", props: { status: "unsupported", reason: "sem lista" }, reason: "sem lista" },
    { name: "a disabled reason", props: { disabledReason: "sem autenticação" }, reason: "sem autenticação" },
  ])("is disabled when $name, its tooltip holding its whole choice and the reason", ({ props, reason }) => {
    show(props);
    expect(screen.getByRole("button")).toHaveProperty("disabled", true);
    expect(screen.getByRole("button").title).toBe(`Padrão da engine — ${reason}`);
    expect(screen.getByText(reason)).toBeTruthy();
  });

  it("marks an unverified value and shows the loading state and an error reason in the list", async () => {
    const user = userEvent.setup();
    show({ value: "o3", status: "loading", unverified: true, models: [] });
    await user.click(screen.getByRole("button", { name: "Modelo: o3, não verificado" }));
    expect(screen.getByRole("status").textContent).toBe("Carregando modelos…");
  });

  it("shows the error reason in the list and leaves an unlisted value out after an error", async () => {
    const user = userEvent.setup();
    show({ value: "o3", status: "error", reason: "falhou", unverified: true, models: [] });
    await user.click(screen.getByRole("button", { name: "Modelo: o3, não verificado" }));
    expect(screen.getByRole("status").textContent).toBe("falhou");
    expect(options()).toEqual(["Padrão da engine"]);
  });
});
