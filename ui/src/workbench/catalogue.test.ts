import { describe, expect, it } from "vitest";
import { translate } from "../base/translate";
import { joinCatalogue } from "../base/catalogue";
import { messageCatalogue } from "./catalogue";
import { deferredCatalogue } from "./deferred_catalogue";

describe("catalogue", () => {
  it("holds the brand texts and the shared ones", () => {
    expect(translate("app.name")).toBe("Korvane");
    expect(translate("app.logo")).toBe("Logotipo do Korvane");
    expect(translate("banners.more", { count: 2 })).toBe("+2 avisos");
    expect(translate("close.error", { message: "x" })).toBe("Falha ao encerrar: x");
  });

  it("keys are dotted paths and texts are plain", () => {
    for (const [key, text] of Object.entries(joinCatalogue(messageCatalogue, deferredCatalogue))) {
      expect(key).toMatch(/^[a-zA-Z]+(\.[a-zA-Z0-9_-]+)+$/);
      expect(text).not.toMatch(/<[a-z]/i);
    }
  });
});
