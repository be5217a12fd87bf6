import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeShell, settle } from "../../test/fake_shell";
import { LayoutController, SAVE_DELAY_MS, type PanelDriver } from "./layout_controller";
import { PANELS, visibleOf, type EffectiveLayout, type PanelName } from "./layout_model";
import type { Mode } from "../store_state";

function setup(stored: unknown = null, hasProject = true) {
  const shell = new FakeShell().install();
  const writes: unknown[] = [];
  shell.answer("prefs_get", stored);
  shell.respond("prefs_set", ({ value }) => {
    writes.push(value);
    return null;
  });
  const env = { project: hasProject, screen: "project", drag: false };
  const controller = new LayoutController("codigo", {
    hasProject: () => env.project,
    showProjectScreen: () => void (env.screen = "project"),
    userDrag: () => env.drag,
  });
  const applied: EffectiveLayout[] = [];
  const driver: PanelDriver = { apply: (layout) => void applied.push(layout) };
  return { shell, writes, env, controller, applied, driver };
}

async function loaded(stored: unknown = null, hasProject = true) {
  const context = setup(stored, hasProject);
  await context.controller.load();
  context.controller.attachDriver(context.driver);
  return context;
}

const visible = (controller: LayoutController) => visibleOf(controller.getSnapshot().layout!);

describe("LayoutController", () => {
  beforeEach(() => vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "requestAnimationFrame"] }));
  afterEach(() => vi.useRealTimers());

  it("three quick changes within 300 ms produce one write of version 2", async () => {
    const { controller, writes } = await loaded();
    controller.hide("terminal");
    vi.advanceTimersByTime(100);
    controller.hide("sidebar");
    vi.advanceTimersByTime(100);
    controller.show("terminal");
    vi.advanceTimersByTime(SAVE_DELAY_MS - 1);
    expect(writes).toHaveLength(0);
    vi.advanceTimersByTime(1);
    await settle();
    expect(writes).toHaveLength(1);
    expect(writes[0]).toMatchObject({ version: 2, panels: { terminal: "open", sidebar: "closed" } });
  });

  it("flush writes a pending change at once and nothing when clean", async () => {
    const { controller, writes } = await loaded();
    controller.flush();
    controller.hide("terminal");
    controller.flush();
    await settle();
    expect(writes).toEqual([expect.objectContaining({ panels: { terminal: "closed" } })]);
  });

  it("hiding the last visible panel is refused and gives its reason", async () => {
    const { controller } = await loaded({ version: 2, panels: { sidebar: "closed", center: "closed", planejamento: "closed" } });
    expect(visible(controller)).toEqual({ sidebar: false, center: false, planejamento: false, terminal: true });
    expect(controller.hideReason("terminal")).toBe("Pelo menos um painel precisa ficar visível");
    expect(controller.hideReason("center")).toBeNull();
    controller.hide("terminal");
    expect(visible(controller).terminal).toBe(true);
  });

  it.each<[Mode, PanelName[], PanelName]>([
    ["codigo", ["planejamento", "center", "sidebar"], "terminal"],
    ["codigo", ["center", "sidebar", "terminal"], "planejamento"],
    ["codigo", ["terminal", "planejamento", "sidebar"], "center"],
    ["conversar", ["center", "sidebar"], "planejamento"],
    ["conversar", ["planejamento", "center"], "sidebar"],
    ["inicio", ["center"], "planejamento"],
    ["revisar", [], "center"],
  ])("in %s, hiding %j one by one leaves %s alone, which then cannot be hidden", async (mode, hidden, last) => {
    const { controller } = await loaded();
    controller.syncMode(mode);
    for (const panel of hidden) {
      expect(controller.hideReason(panel)).toBeNull();
      controller.hide(panel);
      expect(visible(controller)[panel], panel).toBe(false);
    }
    const alone = Object.fromEntries(PANELS.map((panel) => [panel, panel === last]));
    expect(visible(controller)).toEqual(alone);
    expect(controller.hideReason(last)).toBe("Pelo menos um painel precisa ficar visível");
    controller.hide(last);
    controller.toggle(last);
    expect(visible(controller)).toEqual(alone);
    controller.enterFocus(last);
    expect(controller.getSnapshot().focused).toBe(last);
    expect(controller.hideReason(last)).toBe("Pelo menos um painel precisa ficar visível");
  });

  it("focus on the terminal shows it alone, writes nothing and restores the layout after", async () => {
    const { controller, writes, applied } = await loaded({ version: 2, panels: { sidebar: "closed" } });
    const before = visible(controller);
    controller.enterFocus("terminal");
    expect(controller.getSnapshot().focused).toBe("terminal");
    expect(visible(controller)).toEqual({ sidebar: false, center: false, planejamento: false, terminal: true });
    expect(controller.hideReason("terminal")).toBeNull();
    controller.panelResized("terminal", 700, false);
    vi.advanceTimersByTime(1000);
    controller.exitFocus();
    vi.advanceTimersByTime(1000);
    await settle();
    expect(visible(controller)).toEqual(before);
    expect(controller.getSnapshot().layout!.terminal.size).toBe(240);
    expect(applied.at(-1)).toEqual(controller.getSnapshot().layout);
    expect(writes).toHaveLength(0);
  });

  it("toggleFocus picks the given panel, else the last focused visible one, else Planejamento", async () => {
    const { controller } = await loaded();
    controller.toggleFocus();
    expect(controller.getSnapshot().focused).toBe("planejamento");
    controller.toggleFocus();
    expect(controller.getSnapshot().focused).toBeNull();
    controller.noteFocusedPanel("center");
    controller.toggleFocus();
    expect(controller.getSnapshot().focused).toBe("center");
    controller.toggleFocus();
    controller.toggleFocus("terminal");
    expect(controller.getSnapshot().focused).toBe("terminal");
  });

  it("without a project the sidebar and Planejamento cannot be shown or focused and nothing is stored for them", async () => {
    const { controller, writes } = await loaded(null, false);
    controller.show("sidebar");
    controller.toggle("planejamento");
    controller.enterFocus("sidebar");
    vi.advanceTimersByTime(1000);
    await settle();
    expect(visible(controller)).toMatchObject({ sidebar: false, planejamento: false });
    expect(controller.getSnapshot().focused).toBeNull();
    expect(writes).toHaveLength(0);
  });

  it("a mode change leaves focus, empties the override and applies the mode's layout", async () => {
    const { controller } = await loaded();
    controller.autoHide("center");
    controller.enterFocus("terminal");
    controller.syncMode("revisar");
    expect(controller.getSnapshot()).toMatchObject({ focused: null, mode: "revisar" });
    expect(visible(controller)).toEqual({ sidebar: false, center: true, planejamento: false, terminal: false });
  });

  it("a drag stores the panel's size for the current mode; a programmatic fit does not", async () => {
    const { controller, env, writes } = await loaded();
    controller.panelResized("sidebar", 241, false);
    env.drag = true;
    controller.panelResized("sidebar", 320.4, false);
    vi.advanceTimersByTime(SAVE_DELAY_MS);
    await settle();
    expect(writes).toHaveLength(1);
    expect(writes[0]).toMatchObject({ modes: { codigo: { sidebar: { size: 320 } }, inicio: { sidebar: { size: 240 } } } });
  });

  it("in Conversar without the center, only a drag of the sidebar is stored and the center brings the mode's sizes back", async () => {
    const { controller, env, writes, applied } = await loaded();
    controller.syncMode("conversar");
    controller.autoHide("center");
    vi.advanceTimersByTime(100);
    // The component shares the freed width out on its own: nothing of it is the user's choice.
    controller.panelResized("sidebar", 740, false);
    controller.panelResized("planejamento", 800, false);
    vi.advanceTimersByTime(1000);
    await settle();
    expect(writes).toEqual([]);

    env.drag = true;
    controller.panelResized("sidebar", 300, false);
    controller.panelResized("planejamento", 740, false);
    env.drag = false;
    vi.advanceTimersByTime(SAVE_DELAY_MS);
    await settle();
    expect(writes).toHaveLength(1);
    expect(writes[0]).toMatchObject({ modes: { conversar: { sidebar: { size: 300 }, planejamento: { size: 480 } } } });

    controller.autoShow("center");
    expect(applied.at(-1)).toMatchObject({ sidebar: { size: 300, collapsed: false }, planejamento: { size: 480, collapsed: false } });
  });

  it("reveal brings the project screen back and shows the panel", async () => {
    const { controller, env } = await loaded({ version: 2, panels: { terminal: "closed" } });
    env.screen = "settings";
    controller.reveal("terminal");
    expect(env.screen).toBe("project");
    expect(visible(controller).terminal).toBe(true);
  });
});
