// A chat's log walked as a reader does, the same in both engines: thirty messages arrive, the
// reader drags the log's scroll bar up, types a reply, and one more message arrives. Answers where
// the log stood after each step; `expectReaderKeptTheirPlace` judges it the same for both engines.
import { expect } from "vitest";
import { coreRequests } from "./core_log";
import { clickCentre, clickWhenUsable, waitForBox } from "./steps";
import { testId, type UiDriver } from "./driver/ui_driver";
import { scrollPositionInPage } from "./driver/page_functions";
import { until } from "./wait";

const LOG = '[role="log"][aria-label="Mensagens da sessão"]';

/** Where the log stands: how far from its end and from its start it is scrolled, in pixels. */
export interface LogPosition {
  fromEnd: number;
  top: number;
}

export interface LogWalk {
  afterMessages: LogPosition;
  afterDrag: LogPosition;
  afterTyping: LogPosition;
  afterOneMore: LogPosition;
  /** How much of the reply's one line the composer hides (it scrolls when above 0). */
  composerHidden: number;
}

async function position(ui: UiDriver): Promise<LogPosition> {
  const where = await ui.evaluate(scrollPositionInPage, LOG);
  if (!where) throw new Error("o registro da conversa não está na página");
  return where;
}

/**
 * Starts a chat in the open Conversar and walks its log. `coreLog` is the file the stand-in core
 * writes its requests to (KORVANE_CORE_LOG), where the session's id is read.
 */
export async function walkChatLog(ui: UiDriver, coreLog: string): Promise<LogWalk> {
  await clickCentre(ui, testId("planejamento-start-text"));
  await ui.type("olá");
  await clickWhenUsable(ui, '[data-testid="planejamento-start"]');
  const started = await until("o session.start", async () => coreRequests(coreLog, "session.start")[0]);
  let said = 0;
  const say = async (count: number) => {
    for (let index = 0; index < count; index += 1) {
      said += 1;
      const line = { type: "message.text", sessionId: started.sessionId, project: started.project, text: `mensagem ${said}\n\numa linha a mais` };
      await ui.call("core_request", { payload: { type: "sim.emit", line } });
    }
    await waitForBox(ui, { css: `${LOG} p`, name: `mensagem ${said}` });
  };

  await say(30);
  const afterMessages = await position(ui);

  // The thumb sits at the bottom of the bar, which the page draws in the log's last 10 px.
  const log = await waitForBox(ui, { css: LOG });
  const x = log.left + log.width - 6;
  const bottom = log.top + log.height - 13;
  await ui.drag({ x, y: bottom }, { x, y: bottom - 80 });
  const afterDrag = await position(ui);

  const composer = '[data-testid="planejamento-composer"] textarea';
  await clickCentre(ui, { css: composer });
  await ui.type("uma resposta");
  const afterTyping = await position(ui);
  const composerHidden = await ui.evaluate((css: string) => {
    const box = document.querySelector(css)!;
    return box.scrollHeight - box.clientHeight;
  }, composer);

  await say(1);
  return { afterMessages, afterDrag, afterTyping, afterOneMore: await position(ui), composerHidden };
}

/**
 * The log followed its end as the messages came, stayed where the reader dragged it while they
 * typed a one-line reply that the composer shows whole, and the next message brought it to its end.
 */
export function expectReaderKeptTheirPlace(walk: LogWalk): void {
  expect(walk.afterMessages.fromEnd).toBeLessThanOrEqual(1);
  expect(walk.afterDrag.fromEnd).toBeGreaterThan(100);
  expect(walk.afterTyping).toEqual(walk.afterDrag);
  expect(walk.afterOneMore.fromEnd).toBeLessThanOrEqual(1);
  expect(walk.composerHidden).toBe(0);
}
