import { describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { Dialog } from "./Dialog";
import { Button } from "./Button";

function Opener({ allowEscape = true }: { allowEscape?: boolean }) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <button onClick={() => setOpen(true)}>abrir</button>
      {open && (
        <Dialog title="Título" onClose={() => setOpen(false)} allowEscape={allowEscape}>
          <button>primeiro</button>
          <button disabled>desligado</button>
          <input aria-label="campo" />
          <button hidden>oculto</button>
          <button>último</button>
        </Dialog>
      )}
    </>
  );
}

function openDialog(allowEscape = true) {
  render(<Opener allowEscape={allowEscape} />);
  const opener = screen.getByText("abrir");
  opener.focus();
  fireEvent.click(opener);
  return opener;
}

describe("Dialog", () => {
  it("is a labelled modal that focuses its first focusable element", () => {
    openDialog();
    const dialog = screen.getByRole("dialog");
    expect(dialog.getAttribute("aria-modal")).toBe("true");
    expect(dialog.getAttribute("aria-labelledby")).toBe(screen.getByText("Título").id);
    expect(document.activeElement).toBe(screen.getByText("primeiro"));
    expect(screen.getByTestId("dialog-overlay")).toBeTruthy();
  });

  it("keeps Tab inside, skipping disabled and hidden elements", () => {
    openDialog();
    const dialog = screen.getByRole("dialog");
    const first = screen.getByText("primeiro");
    const last = screen.getByText("último");
    const tab = (shiftKey = false) => fireEvent.keyDown(document.activeElement ?? dialog, { key: "Tab", shiftKey });
    tab();
    expect(document.activeElement).toBe(screen.getByLabelText("campo"));
    tab();
    expect(document.activeElement).toBe(last);
    tab();
    expect(document.activeElement).toBe(first);
    tab(true);
    expect(document.activeElement).toBe(last);
    dialog.focus();
    tab(true);
    expect(document.activeElement).toBe(last);
  });

  it("consumes Escape, closes, and gives the focus back to the opener", () => {
    const outside = vi.fn();
    window.addEventListener("keydown", outside);
    const opener = openDialog();
    fireEvent.keyDown(screen.getByText("primeiro"), { key: "Escape" });
    window.removeEventListener("keydown", outside);
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(outside).not.toHaveBeenCalled();
    expect(document.activeElement).toBe(opener);
  });

  it("with Escape disabled stays open and still consumes the key", () => {
    const outside = vi.fn();
    window.addEventListener("keydown", outside);
    openDialog(false);
    fireEvent.keyDown(screen.getByText("primeiro"), { key: "Escape" });
    window.removeEventListener("keydown", outside);
    expect(screen.getByRole("dialog")).toBeTruthy();
    expect(outside).not.toHaveBeenCalled();
  });

  it("with nothing focusable focuses its box and Tab does nothing", () => {
    render(<Dialog title="Vazio" onClose={() => undefined}>texto</Dialog>);
    const dialog = screen.getByRole("dialog");
    expect(document.activeElement).toBe(dialog);
    act(() => void fireEvent.keyDown(dialog, { key: "Tab" }));
    expect(document.activeElement).toBe(dialog);
  });
});

describe("Button with a disabled reason", () => {
  it("stays focusable, shows the reason and ignores clicks", () => {
    const onClick = vi.fn();
    render(
      <Button reason="Executando git init…" showReason onClick={onClick}>
        git init
      </Button>,
    );
    const button = screen.getByRole("button", { name: "git init" });
    fireEvent.click(button);
    expect(onClick).not.toHaveBeenCalled();
    expect(button.getAttribute("aria-disabled")).toBe("true");
    expect(button.getAttribute("title")).toBe("Executando git init…");
    expect(button.hasAttribute("disabled")).toBe(false);
    expect(screen.getByText("Executando git init…", { selector: ".btn-reason" })).toBeTruthy();
  });
});
