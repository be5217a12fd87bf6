// The conversation panel's layout at the window's default size (1280×800) and at its minimum
// (960×600) once a planning has written its documents: every part of the panel lies inside it and
// none over another, the log is its one scroller, and the plan-ready card's "Construir agora" is in
// view and takes a click.
import { describe, expect, it } from "vitest";
import type { Locator, Page } from "playwright-core";
import { gitRepo } from "./support/git_repo";
import { playwrightDriver } from "./support/driver/playwright_driver";
import { beginPlanning, clickWhenUsable } from "./support/planning";
import { e2eSession } from "./support/session";
import { buildNow, chooseYes, sendAnswer, waitForPlan } from "./support/steps";
import { WAIT_MS } from "./support/wait";

const session = e2eSession();

const SIZES = [
  { width: 1280, height: 800 },
  { width: 960, height: 600 },
];

/** Opens Conversar at the size, with the stored width of its sidebar when given. */
async function openConversar(size: { width: number; height: number }, sidebar?: number): Promise<{ page: Page; errors: string[] }> {
  const folder = gitRepo(session.projectFolder());
  const { host, browser } = await session.start(folder, { env: { PATH: `${session.fakeEngines()}:${process.env.PATH ?? ""}` } });
  const layout = { version: 2, modes: { conversar: { sidebar: { size: sidebar } } } };
  for (const [key, value] of [["ui.profile", "guiado"], ["ui.startMode", "inicio"], ...(sidebar ? [["layout", layout]] : [])]) {
    expect((await host.call("prefs_set", { key, value })).status).toBe(200);
  }
  const { page, errors } = await browser.open(host.pageUrl());
  await page.setViewportSize(size);
  await page.getByTestId("mode-switch").getByRole("button", { name: "Conversar" }).click();
  return { page, errors };
}

/** Starts a planning and waits for its question. */
async function startPlanning(size: { width: number; height: number }): Promise<{ page: Page; errors: string[] }> {
  const opened = await openConversar(size);
  const { page } = opened;
  await beginPlanning(page);
  await page.getByTestId("ask-form").waitFor({ timeout: WAIT_MS });
  return opened;
}

/** The element's box once it has stayed the same for a few frames (or after two seconds of frames). */
function settledBox(element: Locator): Promise<number[]> {
  return element.evaluate(async (node) => {
    const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
    let last: number[] = [];
    for (let frames = 0, same = 0; frames < 120 && same < 5; frames += 1) {
      await frame();
      const rect = node.getBoundingClientRect();
      const box = [rect.left, rect.top, rect.right, rect.bottom].map(Math.round);
      same = box.join() === last.join() ? same + 1 : 0;
      last = box;
    }
    return last;
  });
}

/**
 * What of the panel is drawn where it should not be. An element is drawn where its box meets the
 * clip of every ancestor inside the panel that clips (a scroller, an `overflow: hidden` box): that
 * part has to lie inside the panel's box, and the panel inside the window above the status bar. The
 * panel's own parts (its children) are drawn side by side, none over another.
 */
function strayDrawing(page: Page) {
  return page.getByTestId("planejamento-panel").evaluate((panel) => {
    type Box = { left: number; top: number; right: number; bottom: number };
    const SLACK = 0.5;
    const box = (element: Element): Box => {
      const rect = element.getBoundingClientRect();
      return { left: rect.left, top: rect.top, right: rect.right, bottom: rect.bottom };
    };
    const meet = (a: Box, b: Box): Box => ({
      left: Math.max(a.left, b.left),
      top: Math.max(a.top, b.top),
      right: Math.min(a.right, b.right),
      bottom: Math.min(a.bottom, b.bottom),
    });
    const empty = (b: Box) => b.right - b.left <= SLACK || b.bottom - b.top <= SLACK;
    const inside = (inner: Box, outer: Box) =>
      inner.left >= outer.left - SLACK && inner.top >= outer.top - SLACK && inner.right <= outer.right + SLACK && inner.bottom <= outer.bottom + SLACK;
    const describe = (element: Element) =>
      `${element.tagName.toLowerCase()}${element.className && typeof element.className === "string" ? `.${element.className.split(" ")[0]}` : ""} "${(element.textContent ?? "").trim().slice(0, 40)}"`;
    const clips = (element: Element) => getComputedStyle(element).overflowX !== "visible" || getComputedStyle(element).overflowY !== "visible";

    const problems: string[] = [];
    const panelBox = box(panel);
    const statusTop = document.querySelector('[data-testid="status-bar"]')!.getBoundingClientRect().top;
    if (!inside(panelBox, { left: 0, top: 0, right: window.innerWidth, bottom: statusTop })) problems.push("o painel sai da janela");

    const visit = (element: Element, clip: Box) => {
      const style = getComputedStyle(element);
      if (style.display === "none") return;
      const drawn = meet(box(element), clip);
      if (style.visibility !== "hidden" && !empty(drawn) && !inside(drawn, panelBox)) problems.push(`fora do painel: ${describe(element)}`);
      const inner = clips(element) ? meet(clip, box(element)) : clip;
      for (const child of element.children) visit(child, inner);
    };
    const far = { left: -1e6, top: -1e6, right: 1e6, bottom: 1e6 };
    for (const child of panel.children) visit(child, far);

    const parts = [...panel.children].filter((child) => !empty(box(child)));
    for (let i = 0; i < parts.length; i += 1) {
      for (let j = i + 1; j < parts.length; j += 1) {
        if (!empty(meet(box(parts[i]), box(parts[j])))) problems.push(`sobrepostos: ${describe(parts[i])} e ${describe(parts[j])}`);
      }
    }

    // Only the log scrolls: neither the panel nor anything else in it.
    for (const element of [panel, ...panel.querySelectorAll("*")]) {
      const overflow = getComputedStyle(element).overflowY;
      const scrolls = (overflow === "auto" || overflow === "scroll") && element.scrollHeight > element.clientHeight + 1;
      if (scrolls && element.getAttribute("role") !== "log") problems.push(`rola além do registro: ${describe(element)}`);
    }
    return problems;
  });
}

/** Whether the button lies inside the window and the point at its centre is the button itself. */
function takesClick(page: Page, testId: string) {
  return page.getByTestId(testId).evaluate((button) => {
    const rect = button.getBoundingClientRect();
    const x = rect.left + rect.width / 2;
    const y = rect.top + rect.height / 2;
    const inWindow = rect.width > 0 && rect.left >= 0 && rect.top >= 0 && rect.right <= window.innerWidth && rect.bottom <= window.innerHeight;
    const hit = document.elementFromPoint(x, y);
    return inWindow && !!hit && button.contains(hit);
  });
}

describe("the conversation panel after a planning", () => {
  it.each(SIZES)("at $width×$height shows 'Construir agora' in reach, and nothing of the panel outside it or over another part", async (size) => {
    const { page, errors } = await startPlanning(size);
    const ui = playwrightDriver(page, { errors });
    await chooseYes(ui);
    await sendAnswer(ui);
    await waitForPlan(ui);
    await expect.poll(() => takesClick(page, "plan-ready-build"), { message: "Construir agora" }).toBe(true);
    await expect.poll(() => strayDrawing(page)).toEqual([]);
    await page.screenshot({ path: session.screenshot(`conversation-panel-plan-${size.width}.png`) });
    await buildNow(ui);
    expect(errors).toEqual([]);
  });
});

describe("the composer's buttons under the pointer", () => {
  it.each(SIZES)("at $width×$height stay where they are while text is typed and while a question is answered and closes", async (size) => {
    // Planejamento at 400 px beside a wide sidebar, where the composer's rows are most crowded.
    const { page } = await openConversar(size, size.width - 460);
    await page.getByTestId("composer-intent").selectOption("chat");
    const start = page.getByTestId("planejamento-start");
    const untyped = await settledBox(start);
    await page.getByTestId("planejamento-start-text").pressSequentially("oi");
    expect(await settledBox(start)).toEqual(untyped);
    await clickWhenUsable(page, "planejamento-start");

    await page.getByRole("log", { name: "Mensagens da sessão" }).getByText("Entendido: oi").waitFor({ timeout: WAIT_MS });
    const send = page.getByTestId("planejamento-composer-send");
    const empty = await settledBox(send);
    await page.getByRole("textbox", { name: "Responder ao agente…" }).pressSequentially("/ask");
    expect(await settledBox(send)).toEqual(empty);
    await page.screenshot({ path: session.screenshot(`conversation-panel-reply-${size.width}.png`) });
    await send.click();

    // While the question waits the model cannot change, and the composer says why; once it is
    // answered and the turn ends it can again.
    const form = page.getByTestId("ask-form");
    const answer = form.getByRole("button", { name: "Enviar" });
    await answer.waitFor({ timeout: WAIT_MS });
    // The answer is chosen where the user sees it (a tall question is scrolled to first).
    const simple = form.getByLabel("Simples");
    await simple.scrollIntoViewIfNeeded();
    const asked = { answer: await settledBox(answer), send: await settledBox(send) };
    await page.screenshot({ path: session.screenshot(`conversation-panel-question-${size.width}.png`) });
    await simple.check();
    expect({ answer: await settledBox(answer), send: await settledBox(send) }).toEqual(asked);
    await answer.click();
    await form.getByRole("button", { name: "Enviado" }).waitFor({ timeout: WAIT_MS });
    await expect.poll(() => page.getByTestId("composer-controls").getByText("para trocar o modelo").count(), { timeout: WAIT_MS }).toBe(0);
    expect(await settledBox(send)).toEqual(asked.send);
  });

  it.each(SIZES)("at $width×$height keep the composer's controls in place while a planning's question closes and the planning ends", async (size) => {
    const { page } = await startPlanning(size);
    const ui = playwrightDriver(page);
    const controls = page.getByTestId("composer-controls");
    const before = await settledBox(controls);
    const answer = await chooseYes(ui);
    expect({ answer: answer.after, controls: await settledBox(controls) }).toEqual({ answer: answer.before, controls: before });
    await sendAnswer(ui);
    await page.getByTestId("plan-ready-card").waitFor({ timeout: WAIT_MS });
    await page.getByTestId("planejamento-read-only").waitFor({ timeout: WAIT_MS });
    // The documents open in a column beside the panel, which narrows it: the controls keep their height.
    const [, top, , bottom] = await settledBox(controls);
    expect([top, bottom]).toEqual([before[1], before[3]]);
  });
});
