import { describe, expect, it } from "vitest";
import { fireEvent, render, screen } from "@testing-library/react";
import { Callout } from "./Callout";

describe("Callout", () => {
  it("is a note labelled by its text title, with details behind a toggle", () => {
    render(<Callout variant="autonomous" title="Modo autônomo" body="corpo" details="pilha" />);
    const note = screen.getByRole("note", { name: "Modo autônomo" });
    expect(note.dataset.variant).toBe("autonomous");
    const toggle = screen.getByRole("button", { name: "Detalhes" });
    expect(toggle.getAttribute("aria-expanded")).toBe("false");
    expect(screen.getByText("pilha").hidden).toBe(true);
    fireEvent.click(toggle);
    expect(toggle.getAttribute("aria-expanded")).toBe("true");
    expect(screen.getByText("pilha").hidden).toBe(false);
  });

  it("takes another role and details label, and is not labelled by a non-text title", () => {
    render(<Callout variant="warning" role="alert" title={<b>forte</b>} details="x" detailsLabel="Ver erro" />);
    expect(screen.getByRole("alert").hasAttribute("aria-labelledby")).toBe(false);
    expect(screen.getByRole("button", { name: "Ver erro" })).toBeTruthy();
  });
});
