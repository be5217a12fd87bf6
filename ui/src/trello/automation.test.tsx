import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import { centerItems } from "../notifications/notification_center";
import { uiStore } from "../base/store";
import { FakeShell, settle } from "../test/fake_shell";
import { onAutomationOutcome, retryAutomationMove } from "./automation_actions";
import { AutomationNotices } from "./AutomationNotices";
import { FlowEditor } from "./FlowEditor";
import { ActiveCardChip } from "./StatusChips";
import { sampleBoard } from "./test_board";

let fake: FakeShell;
let storedFlow: unknown;
const lists = sampleBoard().lists;

beforeEach(() => {
  uiStore.reset();
  uiStore.setSlice("project", { current: { path: "/p", hasGit: true } });
  storedFlow = null;
  fake = new FakeShell()
    .install()
    .respond("prefs_get", ({ key }) => (key === "trello.flow:b1" ? storedFlow : null))
    .respond("prefs_set", ({ key, value }) => {
      if (key === "trello.flow:b1") storedFlow = value;
      return null;
    });
});

const notes = () => centerItems(uiStore.getState().notificationCenter.items).map((item) => [item.title, item.body]);

describe("automation notices", () => {
  it.each([
    [{ kind: "moved", listId: "doing", listName: "Fazendo" }, ["Card ativo movido para \"Fazendo\".", "Automação do Trello"]],
    [{ kind: "moved", listId: "gone", listName: null }, ["Card ativo movido para \"a lista configurada\".", "Automação do Trello"]],
    [
      { kind: "move_failed", listId: "doing", listName: null, error: "rate_limited" },
      ["Não foi possível mover o card ativo para \"Fazendo\".", "Limite de requisições do Trello atingido."],
    ],
    [
      { kind: "move_failed", listId: "doing", listName: "X", error: "http_502" },
      ["Não foi possível mover o card ativo para \"X\".", "Outro erro: o Trello respondeu 502."],
    ],
    [{ kind: "move_failed", listId: "doing", listName: "X" }, ["Não foi possível mover o card ativo para \"X\".", "Outro erro: o Trello respondeu other."]],
    [
      { kind: "write_permission_required", listId: "doing", listName: "X" },
      [
        "A automação do Trello precisa de permissão de escrita.",
        "O Korvane agora precisa de permissão de leitura e escrita no Trello para mover cards. Reconecte sua conta.",
      ],
    ],
  ])("%j", (outcome, note) => {
    uiStore.setSlice("trello", { board: sampleBoard() });
    onAutomationOutcome({ project: "/p", ...outcome });
    expect(notes()).toEqual([note]);
  });

  it("ignores another project's notice and any notice while no project is open", () => {
    onAutomationOutcome({ project: "/outro", kind: "move_failed", listId: "l" });
    uiStore.setSlice("project", { current: null });
    onAutomationOutcome({ project: "/p", kind: "move_failed", listId: "l" });
    expect(notes()).toEqual([]);
    expect(uiStore.getState().trelloAutomation.warnings).toEqual([]);
  });

  it("keeps one warning per list, shows only the reconnect notice while it is needed, and a moved notice clears all", () => {
    render(<AutomationNotices />);
    act(() => {
      onAutomationOutcome({ project: "/p", kind: "move_failed", listId: "l1", listName: "Um", error: "offline" });
      onAutomationOutcome({ project: "/p", kind: "move_failed", listId: "l1", listName: "Um", error: "rate_limited" });
      onAutomationOutcome({ project: "/p", kind: "move_failed", listId: "l2", listName: "Dois", error: "offline" });
    });
    const warnings = screen.getAllByTestId("trello-automation-warning");
    expect(warnings.map((item) => item.textContent)).toEqual([
      expect.stringContaining("Limite de requisições do Trello atingido."),
      expect.stringContaining("Sem rede: o Trello não respondeu."),
    ]);
    act(() => onAutomationOutcome({ project: "/p", kind: "write_permission_required", listId: "l3" }));
    expect(screen.queryAllByTestId("trello-automation-warning")).toHaveLength(0);
    expect(screen.getByTestId("trello-reconnect")).toBeTruthy();
    act(() => onAutomationOutcome({ project: "/p", kind: "moved", listId: "l1", listName: "Um" }));
    expect(screen.queryByTestId("trello-automation-notices")).toBeNull();
  });

  it("Mover agora answered with a rate limit keeps the warning with the new text; success removes the project's warnings", async () => {
    fake.fail("trello_move_active_card", "rate_limited: espere");
    render(<AutomationNotices />);
    act(() => onAutomationOutcome({ project: "/p", kind: "move_failed", listId: "l1", listName: "Um", error: "offline" }));
    fireEvent.click(screen.getByRole("button", { name: "Mover agora" }));
    await act(() => settle());
    expect(screen.getByTestId("trello-automation-warning").textContent).toContain("Limite de requisições do Trello atingido.");
    fake.answer("trello_move_active_card", null);
    await act(() => retryAutomationMove(uiStore.getState().trelloAutomation.warnings[0]));
    expect(screen.queryByTestId("trello-automation-notices")).toBeNull();
    expect(fake.callsOf("trello_move_active_card")[0].args).toEqual({ project: "/p", listId: "l1" });
  });
});

describe("rules editor", () => {
  async function showEditor() {
    render(<FlowEditor boardId="b1" boardName="Produto" lists={lists} onClose={() => undefined} />);
    await act(() => settle(10));
  }

  it("shows the valid rules of a stored list with an invalid element, and a rule whose list is gone", async () => {
    storedFlow = { rules: [{ command: "run", moment: "started", listId: "doing" }, { command: "bogus", moment: "x", listId: "" }, { command: "chat", moment: "failed", listId: "sumiu" }] };
    await showEditor();
    const rules = screen.getAllByTestId("trello-flow-rule");
    expect(rules.map((rule) => rule.firstChild!.textContent)).toEqual([
      "Quando Executar fases iniciou → mover o card ativo para Fazendo",
      "Quando Conversa livre falhou/cancelou → mover o card ativo para sumiu",
    ]);
    expect(rules[1].hasAttribute("data-missing")).toBe(true);
    expect(rules[1].textContent).toContain("lista não existe mais");
  });

  it("the form disables taken moments and moves off them when the command changes", async () => {
    storedFlow = { rules: [{ command: "init", moment: "started", listId: "todo" }, { command: "run", moment: "started", listId: "todo" }, { command: "run", moment: "succeeded", listId: "todo" }] };
    await showEditor();
    fireEvent.click(screen.getByRole("button", { name: "Adicionar regra" }));
    const form = screen.getByTestId("trello-rule-form");
    const moment = within(form).getByLabelText("Momento") as HTMLSelectElement;
    expect(moment.value).toBe("succeeded");
    expect(within(moment).getByText("iniciou — já tem regra").hasAttribute("disabled")).toBe(true);
    fireEvent.change(within(form).getByLabelText("Comando"), { target: { value: "run" } });
    expect(moment.value).toBe("failed");
  });

  it("a rule added meanwhile in another window is not saved; the list refreshes and the form stays open", async () => {
    await showEditor();
    fireEvent.click(screen.getByRole("button", { name: "Adicionar regra" }));
    const form = screen.getByTestId("trello-rule-form");
    storedFlow = { rules: [{ command: "init", moment: "started", listId: "done" }] };
    fireEvent.click(within(form).getByRole("button", { name: "Salvar regra" }));
    await act(() => settle(10));
    expect(fake.callsOf("prefs_set")).toHaveLength(0);
    expect(screen.getAllByTestId("trello-flow-rule")).toHaveLength(1);
    expect(screen.getByTestId("trello-rule-form")).toBeTruthy();
    expect((within(form).getByRole("button", { name: "Salvar regra" }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.change(within(form).getByLabelText("Momento"), { target: { value: "failed" } });
    fireEvent.click(within(form).getByRole("button", { name: "Salvar regra" }));
    await act(() => settle(10));
    expect(storedFlow).toEqual({ rules: [{ command: "init", moment: "started", listId: "done" }, { command: "init", moment: "failed", listId: "todo" }] });
    expect(screen.queryByTestId("trello-rule-form")).toBeNull();
  });
});

describe("active-card chip", () => {
  it("says when the card is of another board, and Encerrar removes it", async () => {
    fake.answer("trello_active_card_clear", null);
    uiStore.setSlice("trelloAutomation", { activeCard: { cardId: "c", name: "Login", boardId: "b9", url: "" }, savedBoardId: "b1" });
    render(<ActiveCardChip />);
    const chip = screen.getByTestId("status-trello");
    expect(chip.textContent).toContain("Trello: Login");
    expect(chip.textContent).toContain("card de outro quadro");
    fireEvent.click(within(chip).getByRole("button", { name: "Encerrar" }));
    await act(() => settle());
    expect(fake.callsOf("trello_active_card_clear")[0].args).toEqual({ project: "/p" });
    expect(screen.queryByTestId("status-trello")).toBeNull();
  });
});
