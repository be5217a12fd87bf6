import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { LongText, LongTextViewers } from "./LongText";

afterEach(() => vi.restoreAllMocks());

const MIB = 1024 * 1024;
const big = "0123456789abcdef".repeat(MIB);

describe("a long text", () => {
  it("shows a text within its limit whole, with nothing added", () => {
    const { container } = render(<LongText text="linha curta" limit={20} head={5} title="Linha" />);
    expect(container.innerHTML).toBe("linha curta");
  });

  it("shows only the start of 16 MiB, with its length, and copies the whole", async () => {
    const writeText = vi.fn(async () => undefined);
    vi.spyOn(navigator, "clipboard", "get").mockReturnValue({ writeText } as unknown as Clipboard);
    const { container } = render(<LongText text={big} limit={4000} head={1000} title="Linha" />);
    expect(container.textContent!.length).toBeLessThan(1200);
    expect(container.textContent).toContain(`${big.slice(0, 1000)}…`);
    screen.getByText("Mostrando 1.000 de 16.777.216 caracteres.", { exact: false });
    fireEvent.click(screen.getByRole("button", { name: "Copiar tudo" }));
    await screen.findByRole("button", { name: "Copiado" });
    expect(writeText).toHaveBeenCalledWith(big);
  });

  it("opens the whole in a viewer that lays out only pieces of it and stays open when the text's row goes away", async () => {
    // The page here lays nothing out: the viewer's scroller and its pieces get heights.
    vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockImplementation(function (this: HTMLElement) {
      return this.classList.contains("long-text-pieces") ? 400 : 0;
    });
    vi.spyOn(HTMLElement.prototype, "offsetHeight", "get").mockImplementation(function (this: HTMLElement) {
      return this.classList.contains("long-text-piece") ? 720 : 0;
    });
    const view = (shown: boolean) => (
      <LongTextViewers>
        <div>{shown && <LongText text={big} limit={4000} head={1000} title="Linha do log" />}</div>
      </LongTextViewers>
    );
    const { rerender } = render(view(true));
    fireEvent.click(screen.getByRole("button", { name: "Ver tudo" }));
    const dialog = await screen.findByRole("dialog", { name: "Linha do log" });
    expect(dialog.textContent).toContain("16.777.216 caracteres.");
    const pieces = dialog.querySelectorAll(".long-text-piece");
    expect(pieces.length).toBeGreaterThan(0);
    expect(dialog.textContent!.length).toBeLessThan(4096 * 4);
    expect(pieces[0].textContent).toBe(big.slice(0, 4096));
    rerender(view(false));
    expect(screen.getByRole("dialog", { name: "Linha do log" })).toBeTruthy();
    act(() => fireEvent.click(screen.getByRole("button", { name: "Fechar" })));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
  });
});
