import { describe, expect, it } from "vitest";
import {
  effectiveLayout,
  fitSizes,
  layoutToPref,
  normaliseLayout,
  targetVisibility,
  visibleOf,
  type Visible,
} from "./layout_model";

const BOUNDS = { width: 1280, height: 800 };
const ALL: Visible = { sidebar: true, center: true, planejamento: true, terminal: true };
const ONLY = (panel: keyof Visible): Visible => ({ sidebar: false, center: false, planejamento: false, terminal: false, [panel]: true });

describe("normaliseLayout", () => {
  it.each<[string, unknown, (l: ReturnType<typeof normaliseLayout>) => void]>([
    ["null gives the defaults", null, (l) => {
      expect(l.sizes.codigo).toEqual({ sidebar: 240, center: 480, planejamento: 380, terminal: 240 });
      expect(l.sizes.conversar.planejamento).toBe(480);
      expect(l.manual).toEqual({});
    }],
    ["a text counts as an empty object", "x", (l) => expect(l.sizes.inicio.sidebar).toBe(240)],
    ["version 1 holds the code layout at the top level", { sidebar: { size: 300 }, terminal: { size: 260 }, panels: { terminal: "closed" } }, (l) => {
      expect(l.sizes.codigo.sidebar).toBe(300);
      expect(l.sizes.codigo.terminal).toBe(260);
      expect(l.sizes.revisar.sidebar).toBe(240);
      expect(l.manual).toEqual({});
    }],
    ["chat stands for planejamento when it is missing", { version: 2, modes: { codigo: { chat: { size: 410 } } } }, (l) =>
      expect(l.sizes.codigo.planejamento).toBe(410)],
    ["planejamento wins over chat", { version: 2, modes: { codigo: { chat: { size: 410 }, planejamento: { size: 390 } } } }, (l) =>
      expect(l.sizes.codigo.planejamento).toBe(390)],
    ["a terminal taller than the window falls back to 240", { version: 2, modes: { codigo: { terminal: { size: 900 } } } }, (l) =>
      expect(l.sizes.codigo.terminal).toBe(240)],
    ["bad sizes fall back; small ones rise to the minimum", {
      version: 2,
      modes: { codigo: { sidebar: { size: -5 }, center: { size: "300" }, planejamento: { size: 50 }, terminal: { size: Infinity } } },
    }, (l) => expect(l.sizes.codigo).toEqual({ sidebar: 240, center: 480, planejamento: 200, terminal: 240 })],
    ["only open and closed survive as manual values", { version: 2, panels: { sidebar: "open", terminal: "closed", center: "maybe" } }, (l) =>
      expect(l.manual).toEqual({ sidebar: "open", terminal: "closed" })],
  ])("%s", (_name, value, check) => check(normaliseLayout(value, BOUNDS)));

  it("writes version 2 back and reads it unchanged", () => {
    const layout = normaliseLayout({ sidebar: { size: 300 } }, BOUNDS);
    layout.manual = { terminal: "closed" };
    const pref = layoutToPref(layout);
    expect(pref).toMatchObject({ version: 2, panels: { terminal: "closed" }, modes: { codigo: { sidebar: { size: 300 } } } });
    expect(normaliseLayout(JSON.parse(JSON.stringify(pref)), BOUNDS)).toEqual(layout);
  });
});

describe("effectiveLayout", () => {
  const stored = normaliseLayout(null, null);
  const collapsed = (l: ReturnType<typeof effectiveLayout>) => visibleOf(l);

  it.each<[string, Parameters<typeof effectiveLayout>, Visible]>([
    ["codigo defaults", ["codigo", stored, {}, true], ALL],
    ["inicio defaults", ["inicio", stored, {}, true], { sidebar: false, center: true, planejamento: true, terminal: false }],
    ["manual closed wins over the default", ["codigo", { ...stored, manual: { terminal: "closed" } }, {}, true], { ...ALL, terminal: false }],
    ["the override wins over manual", ["codigo", { ...stored, manual: { terminal: "closed" } }, { terminal: true }, true], ALL],
    ["without a project the sidebar and Planejamento hide", ["codigo", stored, {}, false], { sidebar: false, center: true, planejamento: false, terminal: true }],
    ["inicio with everything hidden shows the center", ["inicio", { ...stored, manual: { center: "closed", planejamento: "closed" } }, {}, true], ONLY("center")],
    ["conversar with everything hidden shows Planejamento", [
      "conversar",
      { ...stored, manual: { sidebar: "closed", center: "closed", planejamento: "closed" } },
      {},
      true,
    ], ONLY("planejamento")],
  ])("%s", (_name, args, expected) => expect(collapsed(effectiveLayout(...args))).toEqual(expected));
});

describe("targetVisibility", () => {
  it.each<[string, Visible, Parameters<typeof targetVisibility>[1], Parameters<typeof targetVisibility>[2], boolean, Visible | null]>([
    ["hiding the only visible panel is refused", ONLY("terminal"), "terminal", "hide", true, null],
    ["toggling the only visible panel is refused", ONLY("center"), "center", "toggle", true, null],
    ["show adds a panel", ONLY("center"), "terminal", "show", true, { ...ONLY("center"), terminal: true }],
    ["toggle hides a visible panel", ALL, "sidebar", "toggle", true, { ...ALL, sidebar: false }],
    ["without a project the sidebar stays hidden", ONLY("center"), "sidebar", "show", false, ONLY("center")],
    ["without a project the terminal alone cannot be hidden", { ...ONLY("terminal"), center: false, sidebar: false }, "terminal", "hide", false, null],
  ])("%s", (_name, current, panel, action, hasProject, expected) =>
    expect(targetVisibility(current, panel, action, hasProject)).toEqual(expected));
});

describe("fitSizes", () => {
  const sizes = { sidebar: 240, center: 480, planejamento: 380, terminal: 240 };
  it.each<[string, Visible, number, number, Partial<typeof sizes>]>([
    ["room for everything keeps the sizes", ALL, 1200, 800, { sidebar: 240, planejamento: 380, terminal: 240 }],
    ["a low window shortens the terminal to leave the center 200", ALL, 1200, 380, { terminal: 200 }],
    ["the terminal never goes below its minimum", ALL, 1200, 300, { terminal: 200 }],
    ["a medium window: the tall terminal shrinks to height minus 200", ALL, 1200, 420, { terminal: 220 }],
    ["the largest side panel gives width first", ALL, 700, 800, { planejamento: 260, sidebar: 240 }],
    ["both give when one is not enough", ALL, 500, 800, { planejamento: 200, sidebar: 160 }],
    ["a hidden column: the sidebar keeps its size, Planejamento takes the rest", { ...ALL, center: false, terminal: false }, 1000, 800, { sidebar: 240, planejamento: 760 }],
    ["a hidden column in a narrow window: Planejamento keeps its minimum", { ...ALL, center: false, terminal: false }, 380, 800, { sidebar: 180, planejamento: 200 }],
    ["a hidden column and Planejamento: the sidebar takes the width", ONLY("sidebar"), 1000, 800, { sidebar: 1000, planejamento: 380 }],
    ["Planejamento alone takes the width", ONLY("planejamento"), 1000, 800, { sidebar: 240, planejamento: 1000 }],
    ["unknown bounds change nothing", ALL, 0, 0, sizes],
  ])("%s", (_name, visible, width, height, expected) => expect(fitSizes(sizes, visible, width, height)).toMatchObject(expected));
});
