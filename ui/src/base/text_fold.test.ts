import { describe, expect, it } from "vitest";
import { foldForSearch } from "./text_fold";

describe("foldForSearch", () => {
  it.each<[string, string, string]>([
    ["accents and case go", "Modo Início", "modo inicio"],
    ["the cedilla and the tilde go", "Configurações", "configuracoes"],
    ["ASCII only lowers", "SRC/Main.ts", "src/main.ts"],
    ["text without letters stays", "› 42 · ", "› 42 · "],
  ])("%s", (_name, text, folded) => expect(foldForSearch(text)).toBe(folded));
});
