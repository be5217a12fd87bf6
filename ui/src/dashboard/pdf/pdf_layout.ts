// A top-down flowing layout over a PDF document: texts, rules, headings, rows and bars that start a
// new page when the next item would end below the page's usable height.
import { translate } from "../../base/translate";
import type { Note, Reason } from "../types";
import { PAGE_WIDTH, PdfDocument, type PdfPage } from "./pdf_document";
import type { Rgb } from "./pdf_text";

export const MARGIN = 40;
export const CONTENT_WIDTH = PAGE_WIDTH - 2 * MARGIN;
export const PAGE_BOTTOM = 800;
export const FOOTER_Y = 825;

export const COLORS = {
  text: [33, 37, 41],
  muted: [108, 117, 125],
  rule: [222, 226, 230],
  bar: [47, 107, 224],
  alert: [201, 42, 42],
} satisfies Record<string, Rgb>;

const SERIES: readonly Rgb[] = [
  [47, 107, 224],
  [43, 138, 62],
  [230, 119, 0],
  [112, 72, 232],
  [12, 133, 153],
  [194, 37, 92],
  [166, 84, 30],
  [108, 117, 125],
];

export const seriesColor = (i: number): Rgb => SERIES[((i % 8) + 8) % 8];

/** The text cut to the width at the font size, ending in "…" when cut. */
export function ellipsis(text: string, width: number, size: number): string {
  const limit = Math.max(1, Math.floor(width / (size * 0.52)));
  const chars = [...text];
  return chars.length > limit ? `${chars.slice(0, limit - 1).join("")}…` : text;
}

export interface TextOptions {
  size?: number;
  bold?: boolean;
  color?: Rgb;
  x?: number;
  width?: number;
}

export class PdfLayout {
  readonly document = new PdfDocument();
  page: PdfPage;
  y = MARGIN;

  constructor() {
    this.page = this.document.page();
  }

  ensure(height: number): void {
    if (this.y + height > PAGE_BOTTOM) {
      this.page = this.document.page();
      this.y = MARGIN;
    }
  }

  text(text: string, options: TextOptions = {}): void {
    const size = options.size ?? 9;
    const x = options.x ?? 0;
    const width = options.width ?? CONTENT_WIDTH - x;
    this.ensure(size + 4);
    this.y += size;
    this.page.text(MARGIN + x, this.y, ellipsis(text, width, size), { size, bold: options.bold, color: options.color ?? COLORS.text });
    this.y += 4;
  }

  gap(points: number): void {
    this.y += points;
  }

  rule(): void {
    this.ensure(6);
    this.page.line(MARGIN, this.y + 2, MARGIN + CONTENT_WIDTH, this.y + 2, COLORS.rule, { width: 0.5 });
    this.y += 6;
  }

  heading(title: string, note: Note = null, subtitle: string | null = null): void {
    this.ensure(40);
    this.gap(8);
    this.text(title, { size: 12, bold: true });
    if (subtitle) this.text(subtitle, { color: COLORS.muted });
    if (note) this.text(translate(`painel.note.${note}`), { size: 8, color: COLORS.muted });
    this.rule();
  }

  empty(reason: Reason): void {
    this.text(translate(`painel.empty.${reason}`), { color: COLORS.muted });
  }

  row(cells: readonly string[], fractions: readonly number[], options: { size?: number; bold?: boolean; color?: Rgb } = {}): void {
    const size = options.size ?? 8;
    this.ensure(size + 5);
    const baseline = this.y + size;
    let x = MARGIN;
    cells.forEach((cell, i) => {
      const width = fractions[i] * CONTENT_WIDTH;
      this.page.text(x, baseline, ellipsis(cell, width - 4, size), { size, bold: options.bold, color: options.color ?? COLORS.text });
      x += width;
    });
    this.y = baseline + 5;
  }

  bar(label: string, value: number, max: number, valueText: string, color: Rgb): void {
    const width = CONTENT_WIDTH;
    this.ensure(14);
    const b = this.y + 8;
    this.page.text(MARGIN, b, ellipsis(label, 0.35 * width - 6, 8), { size: 8, color: COLORS.text });
    const x = MARGIN + 0.35 * width;
    this.page.rect(x, b - 7, 0.45 * width, 7, COLORS.rule);
    if (max > 0) {
      const filled = Math.min(1, Math.max(0, value / max)) * 0.45 * width;
      if (filled > 0) this.page.rect(x, b - 7, filled, 7, color);
    }
    this.page.text(MARGIN + 0.8 * width + 6, b, ellipsis(valueText, 0.2 * width - 6, 8), { size: 8, color: COLORS.muted });
    this.y = b + 6;
  }

  /** Writes "Página {page} de {total}" on every page. */
  footers(): void {
    const total = this.document.pages.length;
    this.document.pages.forEach((page, i) => {
      page.text(MARGIN, FOOTER_Y, translate("painel.pdf.page", { page: String(i + 1), total: String(total) }), { size: 7, color: COLORS.muted });
    });
  }
}
