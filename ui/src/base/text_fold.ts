// Text as a search compares it: without accents and case, since users often type Portuguese
// without its accents ("configuracoes" finds "Configurações").

const NON_ASCII = /[^\u0000-\u007f]/;
const MARKS = /\p{M}/gu;

/** The text in lower case with its combining marks removed; ASCII text only lowers its case. */
export function foldForSearch(text: string): string {
  const lower = text.toLowerCase();
  return NON_ASCII.test(lower) ? lower.normalize("NFD").replace(MARKS, "") : lower;
}
