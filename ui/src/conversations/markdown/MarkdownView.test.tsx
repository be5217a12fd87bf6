import { render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { MarkdownView } from "./MarkdownView";

describe("MarkdownView", () => {
  it("shows HTML, a script, a javascript: link and a remote image as text, never as elements", async () => {
    const text = [
      'Olá <img src=x onerror="alert(1)"> e <script>alert(2)</script>',
      "",
      "[clique](javascript:alert(3)) e [site](https://example.com/a)",
      "",
      "![foto](https://evil.example/p.png?d=segredo)",
    ].join("\n");
    await import("./MarkdownRenderer");
    const { container } = render(<MarkdownView text={text} />);
    await waitFor(() => expect(container.querySelector(".markdown p:not(.markdown-plain)")).not.toBeNull(), { timeout: 10_000 });
    expect(container.querySelector("img, script")).toBeNull();
    expect(container.textContent).toContain('<img src=x onerror="alert(1)">');
    expect(container.textContent).toContain("<script>");
    expect(container.textContent).toContain("clique");
    expect(container.textContent).toContain("https://evil.example/p.png?d=segredo");
    const anchors = Array.from(container.querySelectorAll("a"));
    expect(anchors.map((anchor) => anchor.getAttribute("href"))).toEqual(["https://example.com/a"]);
    expect(screen.getByText("site").getAttribute("target")).toBe("_blank");
  });
});

describe("a mermaid block", () => {
  it("that cannot be drawn says why and shows its source as text", async () => {
    await import("./MarkdownRenderer");
    const text = ["```mermaid", "graph TD; A-->>>{{<script>x</script>", "```"].join("\n");
    const { container } = render(<MarkdownView text={text} />);
    await waitFor(() => expect(screen.getByText(/^Diagrama inválido: /)).toBeTruthy(), { timeout: 20_000 });
    expect(container.querySelector(".md-mermaid-source")?.textContent).toBe("graph TD; A-->>>{{<script>x</script>");
    expect(container.querySelector("script")).toBeNull();
    expect(screen.queryByRole("button", { name: "Copiar código" })).toBeNull();
  }, 30_000);
});

describe("paced messages", () => {
  afterEach(() => vi.restoreAllMocks());

  it("a burst is parsed a few per frame, showing plain text meanwhile, until every message is", async () => {
    await import("./MarkdownRenderer");
    // Each reading of the clock moves it 5 ms on: the frame's budget lets only the first few through.
    let clock = 0;
    vi.spyOn(performance, "now").mockImplementation(() => (clock += 5));
    const texts = Array.from({ length: 12 }, (_, index) => `**mensagem ${index}**`);
    const { container } = render(
      <>
        {texts.map((text) => (
          <MarkdownView key={text} text={text} paced />
        ))}
      </>,
    );
    const plain = () => container.querySelectorAll(".markdown-plain").length;
    expect(plain()).toBeGreaterThan(0);
    expect(plain()).toBeLessThan(texts.length);
    await waitFor(() => expect(plain()).toBe(0));
    expect(Array.from(container.querySelectorAll("strong")).map((strong) => strong.textContent)).toEqual(texts.map((_, index) => `mensagem ${index}`));
  });
});
