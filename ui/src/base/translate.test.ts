import { describe, expect, it } from "vitest";
import { plural, translate, type MessageParams } from "./translate";
import { addCatalogueTexts, installCatalogue, installedCatalogue, joinCatalogue } from "./catalogue";

const catalogue = {
  "topbar.switch": "Trocar projeto: {name}",
  "x.count": "{a} e {b}",
  "x.changes.one": "1 arquivo alterado",
  "x.changes.other": "{n} arquivos alterados",
  "x.items.one": "um item de {owner}",
  "x.items.other": "{n} itens de {owner}",
};

describe("translate", () => {
  it.each<[string, string, MessageParams | undefined, string]>([
    ["no parameters keeps placeholders", "topbar.switch", undefined, "Trocar projeto: {name}"],
    ["a parameter fills its placeholder", "topbar.switch", { name: "korvane" }, "Trocar projeto: korvane"],
    ["0 is substituted", "topbar.switch", { name: 0 }, "Trocar projeto: 0"],
    ["an empty text is substituted", "topbar.switch", { name: "" }, "Trocar projeto: "],
    ["null leaves the placeholder", "topbar.switch", { name: null }, "Trocar projeto: {name}"],
    ["undefined leaves the placeholder", "topbar.switch", { name: undefined }, "Trocar projeto: {name}"],
    ["unnamed parameters are ignored", "topbar.switch", { other: 1 }, "Trocar projeto: {name}"],
    ["no second substitution", "x.count", { a: "{b}", b: "B" }, "{b} e B"],
    ["numbers without grouping", "x.count", { a: 1234567, b: 1.5 }, "1234567 e 1.5"],
    ["a missing key gives an empty text", "x.missing", undefined, ""],
    ["a missing key with parameters too", "x.missing", { a: 1 }, ""],
  ])("%s", (_name, key, params, expected) => {
    expect(translate(key, params, catalogue)).toBe(expected);
  });
});

describe("plural", () => {
  it.each([
    [0, "0 arquivos alterados"],
    [1, "1 arquivo alterado"],
    [2, "2 arquivos alterados"],
  ])("count %d", (count, expected) => {
    expect(plural("x.changes", count, undefined, catalogue)).toBe(expected);
  });

  it("keeps the given parameters beside n", () => {
    expect(plural("x.items", 3, { owner: "Ana" }, catalogue)).toBe("3 itens de Ana");
    expect(plural("x.items", 1, { owner: "Ana" }, catalogue)).toBe("um item de Ana");
  });
});

describe("catalogue", () => {
  it("an area's text defined twice fails the join instead of replacing the other", () => {
    expect(joinCatalogue({ "a.x": "1" }, { "a.y": "2" })).toEqual({ "a.x": "1", "a.y": "2" });
    expect(() => joinCatalogue({ "a.x": "1" }, { "a.x": "2" })).toThrow("texto repetido no catálogo: a.x");
    // The repeated key is named even among others, in a part past the next one.
    expect(() => joinCatalogue({ "a.x": "1", "a.y": "2" }, { "b.z": "3" }, { "b.w": "4", "a.y": "5" })).toThrow(
      "texto repetido no catálogo: a.y",
    );
  });
});

describe("addCatalogueTexts", () => {
  it("adds a part once to what translate reads and refuses a key already installed", () => {
    const before = installedCatalogue();
    try {
      installCatalogue(joinCatalogue({ "x.a": "A" }));
      const part = { "x.b": "B {n}" };
      addCatalogueTexts(part);
      addCatalogueTexts(part);
      expect([translate("x.a"), translate("x.b", { n: 1 })]).toEqual(["A", "B 1"]);
      expect(() => addCatalogueTexts({ "x.a": "again" })).toThrow(/x\.a/);
      expect(translate("x.a")).toBe("A");
    } finally {
      installCatalogue(before);
    }
  });
});
