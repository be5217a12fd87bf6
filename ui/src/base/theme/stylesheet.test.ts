import { describe, expect, it } from "vitest";
import { colourEntries, designTokens } from "./tokens";
import { colourClass, themeStyleSheet } from "./stylesheet";

describe("theme style sheet", () => {
  it("declares every one of the 121 colours as a root property with the token's value", () => {
    const sheet = themeStyleSheet();
    const entries = colourEntries();
    expect(entries).toHaveLength(121);
    for (const [name, value] of entries) {
      expect(sheet).toContain(`--color-${name}: ${value};`);
    }
  });

  it.each([
    ["bg", "app", "bg-app"],
    ["bg", "panel", "bg-panel"],
    ["text", "text", "text"],
    ["text", "text-2", "text-2"],
    ["text", "accent", "text-accent"],
    ["border", "border-subtle", "border-subtle"],
    ["bg", "row-selected", "bg-row-selected"],
  ] as const)("names the %s class of %s as %s", (use, colour, expected) => {
    expect(colourClass(use, colour)).toBe(expected);
  });

  it("keeps the tokens frozen", () => {
    expect(Object.isFrozen(designTokens.color)).toBe(true);
    expect(Object.isFrozen(designTokens.radius)).toBe(true);
    expect(() => {
      (designTokens.size as { rail: string }).rail = "60px";
    }).toThrow();
  });
});
