// Builds the theme's style sheet from `designTokens`: one root custom property per colour, the
// utility classes named after the tokens, and the page-wide rules. The build turns this text into
// the interface's style sheet (see vite.config.ts), so every value comes from the tokens.
import { colourEntries, designTokens } from "./tokens.ts";

/** Escapes a token name for use in a class selector (`11.5` → `11\.5`). */
function classSelector(name: string): string {
  return "." + name.replace(/[^a-zA-Z0-9_-]/g, (character) => `\\${character}`);
}

/** The class of a colour for one use: a name that already starts with the use keeps its name. */
export function colourClass(use: "bg" | "text" | "border", colour: string): string {
  return colour === use || colour.startsWith(`${use}-`) ? colour : `${use}-${colour}`;
}

function rootRules(): string {
  const properties = colourEntries().map(([name, value]) => `  --color-${name}: ${value};`);
  return `:root {\n  color-scheme: dark;\n${properties.join("\n")}\n}`;
}

function colourUtilities(): string {
  const rules: string[] = [];
  for (const [name] of colourEntries()) {
    const value = `var(--color-${name})`;
    rules.push(`${classSelector(colourClass("bg", name))} { background-color: ${value}; }`);
    rules.push(`${classSelector(colourClass("text", name))} { color: ${value}; }`);
    rules.push(`${classSelector(colourClass("border", name))} { border-color: ${value}; }`);
  }
  return rules.join("\n");
}

function radiusUtilities(): string {
  return Object.entries(designTokens.radius)
    .map(([name, value]) => `${classSelector(`rounded-${name}`)} { border-radius: ${value}; }`)
    .join("\n");
}

function fontUtilities(): string {
  const sizes = Object.entries(designTokens.fontSize).map(
    ([name, value]) => `${classSelector(`text-${name}`)} { font-size: ${value}; }`,
  );
  return [
    `.font-ui { font-family: ${designTokens.font.ui}; }`,
    `.font-mono { font-family: ${designTokens.font.mono}; }`,
    ".font-normal { font-weight: 400; }",
    ".font-medium { font-weight: 500; }",
    ".font-semibold { font-weight: 600; }",
    ...sizes,
  ].join("\n");
}

const pageRules = `html, body, #root { height: 100%; overflow: hidden; margin: 0; }
option, optgroup { background-color: var(--color-bg-card); color: var(--color-text); }
option:checked { background-color: var(--color-bg-selected); color: var(--color-text-strong); }
option:disabled { color: var(--color-text-3); }
@keyframes pulse { 50% { opacity: 0.5; } }
@keyframes spin { to { transform: rotate(360deg); } }
@keyframes progress-indeterminate { from { transform: translateX(-100%); } to { transform: translateX(250%); } }
.animate-pulse { animation: pulse 2s cubic-bezier(0.4, 0, 0.6, 1) infinite; }
.animate-spin { animation: spin 1s linear infinite; }
.progress-indeterminate { overflow: hidden; }
.progress-indeterminate > .progress-bar { width: 40%; height: 100%; animation: progress-indeterminate 1.1s ease-in-out infinite; }
@media (prefers-reduced-motion: reduce) {
  .progress-indeterminate > .progress-bar { animation: none; transform: none; width: 100%; }
}`;

/** The whole theme style sheet as CSS text. */
export function themeStyleSheet(): string {
  return [rootRules(), pageRules, colourUtilities(), radiusUtilities(), fontUtilities()].join("\n\n") + "\n";
}
