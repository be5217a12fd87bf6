// How numbers and texts are written into the report's PDF: number text, colour operands and
// WinAnsi single-byte strings with their escapes.

/** Two decimals without trailing zeros; a non-finite number and "-0" become "0". */
export function pdfNumber(value: number): string {
  const text = (Number.isFinite(value) ? value : 0).toFixed(2).replace(/\.?0+$/, "");
  return text === "-0" || text === "" ? "0" : text;
}

export type Rgb = readonly [number, number, number];

function channels(color: Rgb): string {
  return color.map((channel) => pdfNumber(Math.min(255, Math.max(0, channel)) / 255)).join(" ");
}

export const fillColor = (color: Rgb): string => `${channels(color)} rg`;
export const strokeColor = (color: Rgb): string => `${channels(color)} RG`;

const REPLACEMENTS: Record<number, string> = {
  0x2264: "<=",
  0x2265: ">=",
  0x2212: "-",
  0x2192: "->",
  0x2190: "<-",
  0x2010: "-",
  0x2011: "-",
  0x2007: " ",
  0x2009: " ",
  0x202f: " ",
  0x09: " ",
  0x0a: " ",
  0x0d: " ",
};

/** Code points Windows-1252 places at 0x80–0x9F. */
const WIN_ANSI: Record<number, number> = {
  0x20ac: 0x80, 0x201a: 0x82, 0x0192: 0x83, 0x201e: 0x84, 0x2026: 0x85, 0x2020: 0x86, 0x2021: 0x87,
  0x02c6: 0x88, 0x2030: 0x89, 0x0160: 0x8a, 0x2039: 0x8b, 0x0152: 0x8c, 0x017d: 0x8e, 0x2018: 0x91,
  0x2019: 0x92, 0x201c: 0x93, 0x201d: 0x94, 0x2022: 0x95, 0x2013: 0x96, 0x2014: 0x97, 0x02dc: 0x98,
  0x2122: 0x99, 0x0161: 0x9a, 0x203a: 0x9b, 0x0153: 0x9c, 0x017e: 0x9e, 0x0178: 0x9f,
};

/** The text's single bytes in WinAnsi encoding; what it cannot hold becomes "?". */
export function winAnsiBytes(text: string): number[] {
  const bytes: number[] = [];
  for (const char of text) {
    const code = char.codePointAt(0)!;
    const replaced = REPLACEMENTS[code];
    if (replaced !== undefined) {
      for (const c of replaced) bytes.push(c.charCodeAt(0));
    } else if ((code >= 32 && code <= 126) || (code >= 160 && code <= 255)) bytes.push(code);
    else bytes.push(WIN_ANSI[code] ?? 63);
  }
  return bytes;
}

/** A PDF string literal of the text: pure ASCII, escapes for delimiters and octal for the rest. */
export function pdfString(text: string): string {
  let out = "(";
  for (const byte of winAnsiBytes(text)) {
    if (byte === 0x28 || byte === 0x29 || byte === 0x5c) out += `\\${String.fromCharCode(byte)}`;
    else if (byte < 32 || byte > 126) out += `\\${byte.toString(8).padStart(3, "0")}`;
    else out += String.fromCharCode(byte);
  }
  return `${out})`;
}
