import { execFileSync } from "node:child_process";
import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { buildPainelView } from "../build_view";
import { sampleFeed, sampleInput } from "../../test/painel_input";
import { PdfDocument, PdfPage } from "./pdf_document";
import { ellipsis, PdfLayout } from "./pdf_layout";
import { buildPainelReport } from "./painel_report";
import { fillColor, pdfNumber, pdfString, strokeColor } from "./pdf_text";

const latin1 = (bytes: Uint8Array) => Buffer.from(bytes).toString("latin1");

describe("number text and strings", () => {
  it.each([
    [595.28, "595.28"],
    [10, "10"],
    [0.5, "0.5"],
    [-0.001, "0"],
    [Number.NaN, "0"],
    [Number.POSITIVE_INFINITY, "0"],
    [-3.456, "-3.46"],
    [100.004, "100"],
  ])("%s is written %s", (value, text) => expect(pdfNumber(value)).toBe(text));

  it.each([
    ["≤ 2 dias", "(<= 2 dias)"],
    ["≥ 80%", "(>= 80%)"],
    ["−3 → 4 ← 5", "(-3 -> 4 <- 5)"],
    ["R$ 1.234,56", "(R$ 1.234,56)"],
    ["Integração", "(Integra\\347\\343o)"],
    ["a(b)c\\d", "(a\\(b\\)c\\\\d)"],
    ["€ … – — ‘’ “” • ™", "(\\200 \\205 \\226 \\227 \\221\\222 \\223\\224 \\225 \\231)"],
    ["emoji 😀 中", "(emoji ? ?)"],
    ["tab\tline\nret\r", "(tab line ret )"],
    ["1\u202f000\u2009x\u2007y", "(1 000 x y)"],
    ["\u0001", "(?)"],
  ])("%s", (text, literal) => expect(pdfString(text)).toBe(literal));

  it("colour operands clamp each channel", () => {
    expect(fillColor([255, 0, 300])).toBe("1 0 1 rg");
    expect(strokeColor([-5, 51, 102])).toBe("0 0.2 0.4 RG");
  });

  it("page operators", () => {
    const page = new PdfPage();
    page.text(40, 50, "x");
    page.text(40, 50, "y", { size: 8, bold: true, color: [255, 0, 0] });
    page.rect(10, 20, 30, 40, [0, 0, 255]);
    page.rect(10, 20, 30, 40, [0, 0, 255], { stroke: true, lineWidth: 0.5 });
    page.line(0, 0, 10, 10, [0, 0, 0], { width: 0.75, dash: [3, 2] });
    page.line(0, 0, 10, 10, [0, 0, 0]);
    expect(page.content().split("\n")).toEqual([
      "q BT /F1 10 Tf 40 791.89 Td (x) Tj ET Q",
      "q 1 0 0 rg BT /F2 8 Tf 40 791.89 Td (y) Tj ET Q",
      "q 0 0 1 rg 10 781.89 30 40 re f Q",
      "q 0.5 w 0 0 1 RG 10 781.89 30 40 re S Q",
      "q 0.75 w [3 2] 0 d 0 0 0 RG 0 841.89 m 10 831.89 l S Q",
      "q 1 w 0 0 0 RG 0 841.89 m 10 831.89 l S Q",
    ]);
  });
});

describe("file layout", () => {
  const header = "%PDF-1.4\n%\u00e2\u00e3\u00cf\u00d3\n";
  const fixed = [
    "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n",
    "2 0 obj\n<< /Type /Pages /Kids [5 0 R] /Count 1 >>\nendobj\n",
    "3 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>\nendobj\n",
    "4 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>\nendobj\n",
    "5 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595.28 841.89] /Resources << /Font << /F1 3 0 R /F2 4 0 R >> >> /Contents 6 0 R >>\nendobj\n",
  ].join("");

  it("an empty document is one empty page in six objects", () => {
    expect(latin1(new PdfDocument().toBytes())).toBe(
      header +
        fixed +
        "6 0 obj\n<< /Length 0 >>\nstream\n\nendstream\nendobj\n" +
        "xref\n0 7\n" +
        "0000000000 65535 f \n0000000015 00000 n \n0000000064 00000 n \n0000000121 00000 n \n0000000218 00000 n \n0000000320 00000 n \n0000000462 00000 n \n" +
        "trailer\n<< /Size 7 /Root 1 0 R >>\nstartxref\n511\n%%EOF",
    );
  });

  it("a page with one text", () => {
    const document = new PdfDocument();
    document.page().text(40, 50, "Olá (x)", { size: 9 });
    const bytes = document.toBytes();
    expect(latin1(bytes)).toBe(
      header +
        fixed +
        "6 0 obj\n<< /Length 49 >>\nstream\nq BT /F1 9 Tf 40 791.89 Td (Ol\\341 \\(x\\)) Tj ET Q\nendstream\nendobj\n" +
        "xref\n0 7\n" +
        "0000000000 65535 f \n0000000015 00000 n \n0000000064 00000 n \n0000000121 00000 n \n0000000218 00000 n \n0000000320 00000 n \n0000000462 00000 n \n" +
        "trailer\n<< /Size 7 /Root 1 0 R >>\nstartxref\n561\n%%EOF",
    );
    const text = latin1(bytes);
    for (const [i, offset] of [15, 64, 121, 218, 320, 462].entries()) expect(text.startsWith(`${i + 1} 0 obj\n`, offset)).toBe(true);
    expect(text.startsWith("xref\n", 561)).toBe(true);
  });
});

describe("layout", () => {
  it("cuts a long text with an ellipsis after 109 characters", () => {
    const cut = ellipsis("a".repeat(200), 515.28, 9);
    expect(cut).toBe(`${"a".repeat(109)}…`);
    expect(ellipsis("a".repeat(110), 515.28, 9)).toBe("a".repeat(110));
    expect(ellipsis("abc", 1, 9)).toBe("…");
  });

  it("a block starting at y 795 moves to a new page at y 40", () => {
    const layout = new PdfLayout();
    layout.y = 795;
    layout.heading("Bloco");
    expect(layout.document.pages).toHaveLength(2);
    expect(layout.document.pages[1].content()).toContain("(Bloco)");
    expect(layout.document.pages[0].content()).toBe("");
  });

  it("every page gets its footer with the final count", () => {
    const layout = new PdfLayout();
    layout.y = 795;
    layout.text("x");
    layout.footers();
    expect(layout.document.pages.map((page) => page.content().match(/\(P\\341gina (\d) de (\d)\)/)?.slice(1))).toEqual([
      ["1", "2"],
      ["2", "2"],
    ]);
  });
});

const hasTool = (tool: string) => {
  try {
    execFileSync("sh", ["-c", 'command -v "$0"', tool], { stdio: "ignore" });
    return true;
  } catch {
    return false;
  }
};

describe.runIf(hasTool("qpdf") && hasTool("pdftotext") && hasTool("pdfinfo"))("full report through the PDF tools", () => {
  it("is a valid two-page A4 file with its accented texts", () => {
    const input = sampleInput({ boards: [sampleFeed()], trelloConnected: true });
    const view = buildPainelView(input);
    const bytes = buildPainelReport(view, input.filters, { boards: [{ id: "b1", name: "Produto" }], generatedAt: input.now.getTime() });
    const path = join(mkdtempSync(join(tmpdir(), "painel-")), "painel.pdf");
    writeFileSync(path, bytes);
    execFileSync("qpdf", ["--check", path]);
    const info = execFileSync("pdfinfo", [path], { encoding: "utf8" });
    expect(info).toMatch(/Pages:\s+2/);
    expect(info).toMatch(/Page size:\s+595\.28 x 841\.89 pts \(A4\)/);
    const text = execFileSync("pdftotext", ["-layout", path, "-"], { encoding: "utf8" });
    for (const expected of ["Painel de indicadores", "Período: 7 dias", "Aprovadas de primeira", "Onde o tempo é gasto", "Revisão · 37,5% · Tempo esperando você", "Relatório", "Fora da meta", "Página 1 de 2", "Página 2 de 2", "Login (v2)"]) {
      expect(text).toContain(expected);
    }
  });
});
