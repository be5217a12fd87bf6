// The composer while a session runs or can be continued: the user's answer to the agent, with
// attachments, and the texts other screens hand over through the session's inbox.
import { useCallback, useEffect, useRef, useState, type KeyboardEvent } from "react";
import { FieldBlock } from "../base/controls/FieldBlock";
import { Button } from "../base/dialogs/Button";
import { uiStore, useUiState } from "../base/store";
import { translate } from "../base/translate";
import { AttachmentsTray, useDropInto } from "./AttachmentsTray";
import { continueEndedSession, sendMessage } from "./session_actions";
import { isResuming } from "./session_reducer";
import { canContinueEnded, canEndGracefully } from "./session_selectors";
import type { SessionState } from "./session_state";
import { useComposerAttachments } from "./useComposerAttachments";

const MAX_LINES = 6;

interface Props {
  tabId: string;
  session: SessionState;
  /** Changes when the log's "Pedir ajustes" asks for the composer. */
  adjustToken: number;
}

export function ReplyComposer({ tabId, session, adjustToken }: Props) {
  const project = session.project ?? "";
  const projectId = useUiState((state) => state.ui.attachmentsByProject[project] ?? null);
  const resuming = isResuming(session);
  const enabled = !resuming;
  const [text, setText] = useState("");
  const box = useRef<HTMLTextAreaElement>(null);
  const area = useRef<HTMLDivElement>(null);
  const keepId = useCallback(
    (id: string) => uiStore.setSlice("ui", (ui) => ({ attachmentsByProject: { ...ui.attachmentsByProject, [project]: id } })),
    [project],
  );
  const tray = useComposerAttachments({ enabled, givenId: projectId, onIdMade: keepId });
  useDropInto(area, tray.attach as (paths: string[]) => void, enabled);
  const usable = enabled && (canEndGracefully(session) || canContinueEnded(session));

  useEffect(() => {
    if (usable) box.current?.focus();
  }, [usable]);

  useEffect(() => {
    const element = box.current;
    if (!element || adjustToken === 0) return;
    element.focus();
    element.setSelectionRange(element.value.length, element.value.length);
  }, [adjustToken]);

  // Texts handed over by other screens join the text box once.
  useEffect(() => {
    if (session.composerInbox.length === 0 || !session.appSessionId) return;
    const handed = session.composerInbox.join("\n\n");
    setText((current) => (current.trim() === "" ? handed : `${current}\n\n${handed}`));
    uiStore.setSlice("session", { composerInbox: [] });
  }, [session.composerInbox, session.appSessionId]);

  // The box grows with its text up to MAX_LINES. A longer text can only grow it, which its scroll
  // height shows at the height it has; only a shorter one is measured from the least height. A key
  // that leaves the height as it is changes no style, so that only the box is laid out again.
  const measuredLength = useRef(-1);
  useEffect(() => {
    const element = box.current;
    if (!element) return;
    if (text.length < measuredLength.current || measuredLength.current < 0) element.style.height = "auto";
    measuredLength.current = text.length;
    const line = parseFloat(getComputedStyle(element).lineHeight) || 18;
    // The height is the border box's: the text and its padding (scrollHeight) and the borders, so
    // that a text within the lines fits without a scroll bar.
    const borders = element.offsetHeight - element.clientHeight;
    const height = `${Math.min(element.scrollHeight, line * MAX_LINES + 12) + borders}px`;
    if (element.style.height !== height) element.style.height = height;
  }, [text]);

  const send = async () => {
    if (!enabled || (text.trim() === "" && tray.items.length === 0)) return;
    const composed = tray.compose(text.replace(/\r?\n$/, ""));
    setText("");
    const attachmentsId = tray.attachmentsId ?? undefined;
    const sent = canContinueEnded(session) ? await continueEndedSession(composed, attachmentsId) : await sendMessage(tabId, composed, attachmentsId);
    if (sent) tray.clear();
  };

  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.nativeEvent.isComposing) return;
    if (event.key === "Enter" && !event.shiftKey) {
      event.preventDefault();
      void send();
    }
  };

  return (
    <div ref={area} className="composer-reply" data-testid="planejamento-composer" onPaste={tray.onPaste}>
      {resuming && <p className="text-12 text-3">{translate("conv.reply.resuming")}</p>}
      <FieldBlock>
        <textarea
          ref={box}
          className="composer-text bg-input border rounded-sm text"
          aria-label={translate("conv.reply.label")}
          placeholder={translate("conv.reply.label")}
          rows={1}
          disabled={!enabled}
          value={text}
          onChange={(event) => setText(event.target.value)}
          onKeyDown={onKeyDown}
        />
      </FieldBlock>
      <AttachmentsTray tray={tray} />
      <div className="composer-send-row">
        <Button variant="ghost" disabled={!enabled} onClick={() => void tray.pick()}>
          {translate("conv.attach")}
        </Button>
        <span className="composer-spacer" />
        <Button
          variant="primary"
          data-testid="planejamento-composer-send"
          disabled={!enabled || (text.trim() === "" && tray.items.length === 0)}
          onClick={() => void send()}
        >
          {translate("conv.reply.send")}
        </Button>
      </div>
    </div>
  );
}
