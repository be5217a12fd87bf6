// The runs area's text the page's entry uses; the rest are in `lazy_texts.ts`.
export const runTexts: Readonly<Record<string, string>> = {
  "run.cancel": "Cancelar",
};
