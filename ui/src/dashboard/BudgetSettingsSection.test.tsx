import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import { uiStore } from "../base/store";
import { FakeShell } from "../test/fake_shell";
import { BudgetSettingsSection } from "./BudgetSettingsSection";
import { parseNumber } from "./budget_form";

it.each([
  ["1,5", 1.5],
  [" 2 ", 2],
  [".5", 0.5],
  ["-3", -3],
  ["", null],
  ["1.2.3", Number.NaN],
  ["1,2,3", Number.NaN],
  ["abc", Number.NaN],
])("parses %j as %s", (text, value) => expect(parseNumber(text)).toBe(value));

describe("budget settings", () => {
  let stored: Record<string, unknown>;
  let shell: FakeShell;

  beforeEach(() => {
    uiStore.reset();
    stored = { "painel.budget": { amount: 100, currency: "USD" } };
    shell = new FakeShell()
      .respond("prefs_get", ({ key }) => stored[key as string] ?? null)
      .respond("prefs_set", ({ key, value }) => {
        stored[key as string] = value;
        return null;
      })
      .install();
  });

  const writes = () => shell.callsOf("prefs_set").map((call) => call.args);
  const field = (label: string) => screen.getByLabelText(label) as HTMLInputElement;
  const type = (label: string, value: string) => fireEvent.change(field(label), { target: { value } });
  const save = () => act(async () => void fireEvent.click(screen.getByRole("button", { name: "Salvar" })));

  async function mount() {
    render(<BudgetSettingsSection />);
    await screen.findByLabelText("Câmbio USD→BRL");
  }

  it("fills the form from the stored values and the defaults", async () => {
    await mount();
    expect(field("Orçamento mensal").value).toBe("100");
    expect(field("Câmbio USD→BRL").value).toBe("");
    expect(["Lead time mediano máximo (dias)", "Sucesso na 1ª tentativa mínimo (%)", "Custo por entrega máximo", "Entregas mínimas por período", "Janela da falha após publicar (dias)"].map((l) => field(l).value)).toEqual(["2", "80", "40", "6", "7"]);
    expect(screen.getByText("Nenhum quadro do Trello salvo nos projetos.")).toBeTruthy();
  });

  it("'1,5' saves 1.5; an empty budget deletes it; a second save writes nothing", async () => {
    await mount();
    type("Câmbio USD→BRL", "1,5");
    type("Orçamento mensal", "");
    await save();
    await screen.findByText("Configurações do Painel salvas.");
    expect(writes()).toEqual([
      { key: "painel.budget", value: null },
      { key: "painel.fxRate", value: { usdToBrl: 1.5 } },
      { key: "painel.slos", value: { leadTimeDays: 2, firstTrySuccessPct: 80, costPerDelivery: { amount: 40, currency: "BRL" }, deliveriesPerPeriod: 6 } },
      { key: "painel.publishFailureDays", value: { days: 7 } },
    ]);
    await save();
    expect(writes()).toHaveLength(4);
  });

  it.each([
    ["Câmbio USD→BRL", "1.2.3", "Informe um número válido."],
    ["Orçamento mensal", "0", "O orçamento precisa de um valor maior que zero e moeda USD ou BRL."],
    ["Lead time mediano máximo (dias)", "0", "A meta de lead time precisa ser um número de dias maior que zero."],
    ["Entregas mínimas por período", "2,5", "A meta de entregas por período precisa ser um número inteiro maior ou igual a 1."],
    ["Janela da falha após publicar (dias)", "", "A janela da falha após publicar precisa ser um número inteiro de dias maior ou igual a 1."],
  ])("%s = %j shows its message and saves nothing", async (label, value, message) => {
    await mount();
    type(label, value);
    await save();
    await waitFor(() => expect(screen.getByRole("alert").textContent).toBe(message));
    expect(writes()).toEqual([]);
  });

  it("a failed write stops and shows the message without its prefix", async () => {
    shell.fail("prefs_set", "invalid_pref: valor recusado");
    await mount();
    type("Câmbio USD→BRL", "5");
    await save();
    await screen.findByText("Não foi possível salvar: valor recusado");
    expect(writes()).toHaveLength(1);
  });
});
