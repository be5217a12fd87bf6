// The dark theme's design tokens: every colour, radius, font and size the interface draws with.
// The style sheet's custom properties and utility classes are generated from this object
// (see stylesheet.ts), so the two can never disagree.

type DeepReadonly<T> = { readonly [K in keyof T]: DeepReadonly<T[K]> };

function deepFreeze<T>(value: T): DeepReadonly<T> {
  if (value && typeof value === "object") {
    for (const member of Object.values(value)) deepFreeze(member);
    Object.freeze(value);
  }
  return value as DeepReadonly<T>;
}

const labelHues = {
  green: { base: ["#1b4630", "#c1f6db"], dark: ["#123021", "#aff4d1"], light: ["#246042", "#dbfaeb"] },
  yellow: { base: ["#4b4016", "#faeebd"], dark: ["#332c0f", "#f8e9aa"], light: ["#67581e", "#fcf5d9"] },
  orange: { base: ["#4e2f13", "#fbd9bb"], dark: ["#35200d", "#facea8"], light: ["#6a401b", "#fde9d8"] },
  red: { base: ["#4b1618", "#fabdbf"], dark: ["#330f10", "#f8aaad"], light: ["#671e20", "#fcd9da"] },
  purple: { base: ["#2d1b46", "#d7c1f6"], dark: ["#1f1230", "#cbaff4"], light: ["#3d2460", "#e8dbfa"] },
  blue: { base: ["#13294e", "#bbd3fb"], dark: ["#0d1c35", "#a8c6fa"], light: ["#1b386a", "#d8e6fd"] },
  sky: { base: ["#163e4b", "#bdeafa"], dark: ["#0f2a33", "#aae5f8"], light: ["#1e5567", "#d9f3fc"] },
  lime: { base: ["#30461b", "#dbf6c1"], dark: ["#213012", "#d1f4af"], light: ["#426024", "#ebfadb"] },
  pink: { base: ["#491834", "#f8bfe0"], dark: ["#321124", "#f6acd7"], light: ["#632148", "#fbdaed"] },
  black: { base: ["#2d2f34", "#ced7e9"], dark: ["#1e2024", "#c0cbe3"], light: ["#3d4148", "#e3e8f2"] },
  neutral: { base: ["#34373d", "#dddfe3"] },
} as const;

/** The card-label colours as a nested group: `label-green` → `bg`/`fg`, `label-green-dark` → …. */
function labelColours(): Record<string, { bg: string; fg: string }> {
  const colours: Record<string, { bg: string; fg: string }> = {};
  for (const [hue, variants] of Object.entries(labelHues)) {
    for (const [variant, [bg, fg]] of Object.entries(variants)) {
      const name = variant === "base" ? `label-${hue}` : `label-${hue}-${variant}`;
      colours[name] = { bg, fg };
    }
  }
  return colours;
}

const color = {
  bg: {
    chrome: "#111215",
    rail: "#131418",
    app: "#16181c",
    panel: "#18191d",
    card: "#1b1d22",
    input: "#1e2025",
    sunken: "#0f1013",
    selected: "#2a2e36",
    "kanban-card": "#24272e",
    "kanban-card-hover": "#2c3038",
  },
  "row-selected": "#1d2532",
  border: {
    DEFAULT: "#2a2e35",
    subtle: "#23262c",
    strong: "#2f333b",
  },
  text: {
    DEFAULT: "#e7e9ec",
    strong: "#f1f3f5",
    2: "#a7adb6",
    3: "#858c96",
    placeholder: "#6f7680",
  },
  accent: {
    DEFAULT: "#4c8dff",
    fill: "#2f6be0",
    "soft-bg": "#1f3358",
    "soft-fg": "#8fb6ff",
    "soft-rail": "#23324d",
  },
  "on-accent": "#ffffff",
  success: { dot: "#4cc38a", bg: "#173426", fg: "#6fd6a3" },
  danger: { dot: "#f07178", bg: "#3a1c20", fg: "#ff9ea4" },
  warning: { dot: "#e8a948", bg: "#2b2416", border: "#4a3c1e", fg: "#f0c47a" },
  purple: { bg: "#2e2650", fg: "#c4b2ff" },
  autonomous: { bg: "#2a1e17", border: "#4d3322", title: "#f6c9a8", text: "#d8b49a" },
  "phase-active": { bg: "#1a1f29", border: "#27406a" },
  "kpi-alert": "#ff9ea4",
  chart: {
    "series-0": "#4c8dff",
    "series-1": "#4cc38a",
    "series-2": "#e8a948",
    "series-3": "#c4b2ff",
    "series-4": "#5cc8d7",
    "series-5": "#e58ac0",
    "series-6": "#d9895b",
    "series-7": "#a7adb6",
    grid: "#2a2e35",
    "budget-line": "#f0c47a",
    machine: "#4c8dff",
    human: "#e8a948",
  },
  transparent: "transparent",
  current: "currentColor",
  overlay: "#0f1013cc",
  ...labelColours(),
};

export const designTokens = deepFreeze({
  color,
  radius: {
    none: "0px",
    sm: "6px",
    md: "8px",
    card: "10px",
    "card-lg": "12px",
    hero: "14px",
    full: "9999px",
  },
  font: {
    ui: '"Geist", sans-serif',
    mono: '"Geist Mono", monospace',
    editor: '"Geist Mono", ui-monospace, SFMono-Regular, Menlo, monospace',
    terminal: '"Geist Mono", ui-monospace, SFMono-Regular, Menlo, Consolas, monospace',
  },
  fontSize: {
    11: "11px",
    11.5: "11.5px",
    12: "12px",
    13: "13px",
    14: "14px",
    20: "20px",
    22: "22px",
    26: "26px",
  },
  syntax: {
    comment: { color: "#6a9955" },
    keyword: { color: "#569cd6" },
    controlKeyword: { color: "#c586c0" },
    string: { color: "#ce9178" },
    number: { color: "#b5cea8" },
    regexp: { color: "#d16969" },
    escape: { color: "#d7ba7d" },
    function: { color: "#dcdcaa" },
    type: { color: "#4ec9b0" },
    variable: { color: "#9cdcfe" },
    constant: { color: "#4fc1ff" },
    operator: { color: "#d4d4d4" },
    tag: { color: "#569cd6" },
    tagPunctuation: { color: "#808080" },
    label: { color: "#c8c8c8" },
    invalid: { color: "#f44747" },
    heading: { color: "#569cd6", fontWeight: "bold" },
    emphasis: { color: "#c586c0", fontStyle: "italic" },
    strong: { color: "#569cd6", fontWeight: "bold" },
  },
  diff: {
    insertedText: "#9ccc2c33",
    removedText: "#ff000033",
    insertedLine: "rgba(155, 185, 85, 0.2)",
    removedLine: "rgba(255, 0, 0, 0.2)",
    header: "#569cd6",
  },
  terminal: {
    foreground: "#cccccc",
  },
  size: {
    rail: "52px",
    iconButton: "28px",
    railIconButton: "36px",
  },
});

/** Every colour of `designTokens.color` by its joined name (`accent-soft-bg`, `text-2`, `border`). */
export function colourEntries(): Array<[string, string]> {
  const entries: Array<[string, string]> = [];
  const walk = (prefix: string, group: unknown) => {
    if (typeof group === "string") {
      entries.push([prefix, group]);
      return;
    }
    for (const [key, member] of Object.entries(group as Record<string, unknown>)) {
      walk(key === "DEFAULT" ? prefix : prefix ? `${prefix}-${key}` : key, member);
    }
  };
  walk("", designTokens.color);
  return entries;
}
