import { fireEvent, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { dispatchCoreEvent } from "../base/core/core_dispatch";
import { uiStore } from "../base/store";
import { coreHost, PROJECT, requestsOf, sessionEvent, started } from "../test/core_events";
import { settle, type FakeShell } from "../test/fake_shell";
import { AskForm, type AskEvent } from "./AskForm";
import { PermissionCard } from "./PermissionCard";
import { answerAsk } from "./session_actions";

const DISCUSS_START = "[CONVERSAR SOBRE ISSO]";
const PENDING = "[SEM RESPOSTA] O usuário ainda não respondeu esta pergunta; ela faz parte das perguntas pendentes.";

function showAsk(ask: AskEvent, onAnswer = vi.fn(async () => undefined)) {
  render(<AskForm ask={ask} readOnly={false} answered={false} discussAllowed onAnswer={onAnswer} />);
  return onAnswer;
}

describe("AskForm", () => {
  it("sends only the other text of a single-choice question", async () => {
    const user = userEvent.setup();
    const onAnswer = showAsk({ request_id: "q1", questions: [{ question: "Banco?", options: [{ label: "Postgres" }, { label: "SQLite" }] }] });
    await user.click(screen.getByLabelText("Outra resposta…"));
    await user.type(screen.getByRole("textbox", { name: "Sua resposta para: Banco?" }), " talvez ");
    await user.click(screen.getByRole("button", { name: "Enviar" }));
    expect(onAnswer).toHaveBeenCalledWith("q1", [{ questionIndex: 0, selected: ["talvez"] }]);
    expect(screen.getByRole("button", { name: "Enviado" })).toHaveProperty("disabled", true);
  });

  it("a discussed question and an unanswered one send both signals verbatim", async () => {
    const user = userEvent.setup();
    const onAnswer = showAsk({
      request_id: "q2",
      questions: [
        { question: "Banco?", options: [{ label: "Postgres" }] },
        { question: "Login social?", options: [{ label: "Sim" }, { label: "Não" }] },
      ],
    });
    // Each question's group is named by its count.
    expect(within(screen.getByRole("group", { name: "Pergunta 2 de 2" })).getByLabelText("Não")).toBeTruthy();
    await user.click(screen.getAllByLabelText("Conversar sobre isso")[0]);
    await user.click(screen.getByRole("button", { name: "Enviar" }));
    const [, answers] = onAnswer.mock.calls[0] as unknown as [string, Array<{ selected: string[] }>];
    expect(answers[0].selected[0].startsWith(DISCUSS_START)).toBe(true);
    expect(answers[0].selected[0]).toContain('pendentes: "Banco?"; "Login social?". Responda');
    expect(answers[1]).toEqual({ questionIndex: 1, selected: [PENDING] });
  });

  it("an adjust option needs its text before the form can be sent", async () => {
    const user = userEvent.setup();
    showAsk({ request_id: "q3", questions: [{ question: "Plano?", options: [{ label: "Aprovar" }, { label: "Ajustar" }] }] });
    await user.click(screen.getByLabelText("Ajustar"));
    expect(screen.getByRole("button", { name: "Enviar" })).toHaveProperty("disabled", true);
    await user.type(screen.getByRole("textbox", { name: "Seu ajuste para: Plano?" }), "menos fases");
    expect(screen.getByRole("button", { name: "Enviar" })).toHaveProperty("disabled", false);
  });
});

describe("cards in a live session", () => {
  let fake: FakeShell;
  beforeEach(() => {
    uiStore.reset();
    fake = coreHost();
    uiStore.setSlice("project", { current: { path: PROJECT, hasGit: true } });
  });

  it("a failed send gives the form back with its answers and the error", async () => {
    const user = userEvent.setup();
    const ask = { request_id: "q9", questions: [{ question: "Testes?", options: [{ label: "Sim" }, { label: "Não" }] }] };
    dispatchCoreEvent(started("a1", { command: "planning" }));
    dispatchCoreEvent(sessionEvent("a1", "ask.user", ask));
    fake.fail("core_request", "núcleo ocupado");
    render(<AskForm ask={ask} readOnly={false} answered={false} discussAllowed onAnswer={answerAsk} />);
    await user.click(screen.getByLabelText("Sim"));
    await user.click(screen.getByRole("button", { name: "Enviar" }));
    await settle();
    expect(await screen.findByRole("alert")).toHaveProperty("textContent", "núcleo ocupado");
    expect(screen.getByLabelText("Sim")).toHaveProperty("checked", true);
    expect(screen.getByRole("button", { name: "Enviar" })).toHaveProperty("disabled", false);
    expect(requestsOf(fake, "session.answer")).toHaveLength(1);
  });

  it.each([
    { name: "takes the focus when nobody is typing", typing: false, focused: "Permitir" },
    { name: "leaves the focus in a text field", typing: true, focused: "composer" },
  ])("Permitir $name", ({ typing, focused }) => {
    const composer = document.createElement("textarea");
    composer.setAttribute("aria-label", "composer");
    document.body.append(composer);
    if (typing) composer.focus();
    const onRespond = vi.fn();
    render(<PermissionCard request={{ request_id: "p1", tool: "Bash", input_summary: "ls -la" }} pending testCommand={null} onRespond={onRespond} />);
    const active = document.activeElement as HTMLElement;
    expect(active.getAttribute("aria-label") ?? active.textContent).toBe(focused);
    if (typing) fireEvent.keyDown(composer, { key: "Enter" });
    expect(onRespond).not.toHaveBeenCalled();
    expect(screen.getByTestId("planejamento-permission-risk").textContent).toBe("Risco: Só leitura");
    composer.remove();
  });
});
