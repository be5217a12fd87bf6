import { act, fireEvent, render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import { uiStore } from "../base/store";
import { FakeShell, settle } from "../test/fake_shell";
import { UpdateCheckDialog } from "./UpdateCheckDialog";

const state = () => screen.getByTestId("update-check-dialog").dataset.state;

describe("update check dialog", () => {
  beforeEach(() => uiStore.reset());

  it.each([
    [{ available: true, version: "9.9.9" }, "disponivel", "9.9.9"],
    [{ available: false, reason: null }, "atualizado", "Você já está na versão mais recente."],
    [{ available: "talvez" }, "erro", "resposta inválida do verificador de atualizações"],
  ])("answer %j shows %s", async (answer, expected, text) => {
    const fake = new FakeShell().install().answer("update_check", answer).answer("app_version", "2.0.0");
    render(<UpdateCheckDialog onClose={() => undefined} />);
    expect(state()).toBe("buscando");
    await act(() => settle());
    expect(state()).toBe(expected);
    expect(screen.getByTestId("update-check-dialog").textContent).toContain(text);
    expect(fake.callsOf("update_check")[0].args).toEqual({ broadcast: true });
  });

  it("a failed check shows its reason and can be tried again", async () => {
    const fake = new FakeShell().install().answer("app_version", "2.0.0");
    const checks = fake.defer("update_check");
    render(<UpdateCheckDialog onClose={() => undefined} />);
    await act(async () => {
      checks[0].reject("sem rede");
      await settle();
    });
    expect(state()).toBe("erro");
    expect(screen.getByTestId("update-check-reason").textContent).toBe("sem rede");
    fireEvent.click(screen.getByRole("button", { name: "Tentar de novo" }));
    await act(async () => {
      checks[1].resolve({ available: false });
      await settle();
    });
    expect(state()).toBe("atualizado");
  });
});
