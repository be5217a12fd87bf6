// A PDF 1.4 file of A4 pages drawn with the two standard Helvetica fonts: each page is a list of
// content operators in top-down coordinates; `toBytes` writes objects, cross-reference and trailer.
import { fillColor, pdfNumber, pdfString, strokeColor, type Rgb } from "./pdf_text";

export const PAGE_WIDTH = 595.28;
export const PAGE_HEIGHT = 841.89;

const n = pdfNumber;

export class PdfPage {
  readonly width = PAGE_WIDTH;
  readonly height = PAGE_HEIGHT;
  private readonly operators: string[] = [];

  text(x: number, y: number, text: string, options: { size?: number; bold?: boolean; color?: Rgb } = {}): void {
    const color = options.color ? `${fillColor(options.color)} ` : "";
    const font = options.bold ? "F2" : "F1";
    this.operators.push(`q ${color}BT /${font} ${n(options.size ?? 10)} Tf ${n(x)} ${n(this.height - y)} Td ${pdfString(text)} Tj ET Q`);
  }

  rect(x: number, y: number, width: number, height: number, color: Rgb, options: { stroke?: boolean; lineWidth?: number } = {}): void {
    const box = `${n(x)} ${n(this.height - y - height)} ${n(width)} ${n(height)} re`;
    if (options.stroke) this.operators.push(`q ${n(options.lineWidth ?? 1)} w ${strokeColor(color)} ${box} S Q`);
    else this.operators.push(`q ${fillColor(color)} ${box} f Q`);
  }

  line(x1: number, y1: number, x2: number, y2: number, color: Rgb, options: { width?: number; dash?: readonly number[] } = {}): void {
    const dash = options.dash ? `[${options.dash.map(n).join(" ")}] 0 d ` : "";
    this.operators.push(
      `q ${n(options.width ?? 1)} w ${dash}${strokeColor(color)} ${n(x1)} ${n(this.height - y1)} m ${n(x2)} ${n(this.height - y2)} l S Q`,
    );
  }

  content(): string {
    return this.operators.join("\n");
  }
}

export class PdfDocument {
  readonly pages: PdfPage[] = [];

  page(): PdfPage {
    const page = new PdfPage();
    this.pages.push(page);
    return page;
  }

  toBytes(): Uint8Array<ArrayBuffer> {
    const pages = this.pages.length > 0 ? this.pages : [new PdfPage()];
    const objects = [
      "<< /Type /Catalog /Pages 2 0 R >>",
      `<< /Type /Pages /Kids [${pages.map((_, k) => `${5 + 2 * k} 0 R`).join(" ")}] /Count ${pages.length} >>`,
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>",
    ];
    pages.forEach((page, k) => {
      const content = page.content();
      objects.push(
        `<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ${n(page.width)} ${n(page.height)}] /Resources << /Font << /F1 3 0 R /F2 4 0 R >> >> /Contents ${6 + 2 * k} 0 R >>`,
        `<< /Length ${content.length} >>\nstream\n${content}\nendstream`,
      );
    });
    let file = "%PDF-1.4\n%\u00e2\u00e3\u00cf\u00d3\n";
    const offsets: number[] = [];
    objects.forEach((object, i) => {
      offsets.push(file.length);
      file += `${i + 1} 0 obj\n${object}\nendobj\n`;
    });
    const xref = file.length;
    const count = objects.length + 1;
    file += `xref\n0 ${count}\n0000000000 65535 f \n`;
    for (const offset of offsets) file += `${String(offset).padStart(10, "0")} 00000 n \n`;
    file += `trailer\n<< /Size ${count} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF`;
    const bytes = new Uint8Array(file.length);
    for (let i = 0; i < file.length; i++) bytes[i] = file.charCodeAt(i);
    return bytes;
  }
}
