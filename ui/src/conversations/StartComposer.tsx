// The composer before a session exists: the intent, its text or options, attachments and the
// button that starts it.
import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { relativeDoc } from "../runs";
import { pickFile } from "../base/adapter";
import { FieldBlock } from "../base/controls/FieldBlock";
import { Button } from "../base/dialogs/Button";
import { Dialog } from "../base/dialogs/Dialog";
import { setCommandScreen, showHome } from "../base/navigation";
import { uiStore, useUiState } from "../base/store";
import { translate } from "../base/translate";
import { aiContextArgs, aiContextFile, AI_CONTEXT_IDS, DEFAULT_AI_CONTEXT, type AiContextOptions } from "./ai_context_args";
import { AttachmentsTray, useDropInto } from "./AttachmentsTray";
import { PlanningAttachMenu } from "./PlanningAttachMenu";
import { startByIntent } from "./session_actions";
import { firstMessageTaker } from "./first_message";
import { commandLabel, sessionStartBlockedReason } from "./session_selectors";
import { useComposerAttachments } from "./useComposerAttachments";
import { SeparateCopyOption } from "../worktrees";

export const INTENTS = ["planning", "init", "chat", "ai-context"] as const;
const TECHNICAL: Record<string, string> = { planning: "/planning", init: "/init", chat: "chat", "ai-context": "/ai-context" };
const SEND_IDS: Record<string, string> = { planning: "planning-run", init: "composer-init-start", chat: "planejamento-start", "ai-context": "ai-context-run" };

export function intentLabel(intent: string, technical: boolean): string {
  return technical ? `${commandLabel(intent)} · ${TECHNICAL[intent]}` : commandLabel(intent);
}

/** The text box's own attributes for each intent that takes text. */
function textBoxAttributes(intent: "planning" | "chat") {
  return intent === "planning"
    ? { "data-testid": "planning-description", "aria-label": translate("conv.planning.label"), placeholder: translate("conv.planning.placeholder"), rows: 2 }
    : { "data-testid": "planejamento-start-text", "aria-label": translate("conv.chat.label"), placeholder: translate("conv.chat.placeholder"), rows: 1 };
}

export function StartComposer() {
  const chosen = useUiState((state) => state.ui.commandScreen);
  const intent = chosen && (INTENTS as readonly string[]).includes(chosen) ? chosen : "chat";
  const technical = useUiState((state) => state.ui.technicalDetails);
  const modeFocus = useUiState((state) => state.ui.modeFocus);
  const blocked = useUiState((state) => sessionStartBlockedReason(state, intent));
  const project = useUiState((state) => state.project.current?.path ?? null);
  const [text, setText] = useState("");
  const [projectFile, setProjectFile] = useState<string | null>(null);
  const [aiContext, setAiContext] = useState<AiContextOptions>(DEFAULT_AI_CONTEXT);
  const [sending, setSending] = useState(false);
  const textBox = useRef<HTMLTextAreaElement>(null);
  const sendButton = useRef<HTMLButtonElement>(null);
  const area = useRef<HTMLDivElement>(null);
  const fileMode = intent === "planning" && projectFile !== null;
  const hasTray = (intent === "planning" && !fileMode) || intent === "chat";
  const tray = useComposerAttachments({ enabled: hasTray });
  useDropInto(area, tray.attach as (paths: string[]) => void, hasTray);

  const planningDraft = useUiState((state) => state.ui.planningDraft);
  const chatDraft = useUiState((state) => state.ui.chatDraft);
  const chatAttachments = useUiState((state) => state.ui.chatAttachments);
  const [replacing, setReplacing] = useState<string | null>(null);

  // Texts and files handed over by other screens, each taken once.
  useEffect(() => {
    if (typeof planningDraft !== "string") return;
    uiStore.setSlice("ui", { planningDraft: null, commandScreen: "planning" });
    setProjectFile(null);
    if (text.trim() === "") setText(planningDraft);
    else setReplacing(planningDraft);
  }, [planningDraft]); // only a new draft is taken
  useEffect(() => {
    if (typeof chatDraft !== "string") return;
    uiStore.setSlice("ui", { chatDraft: null, commandScreen: "chat" });
    setText((current) => (current.trim() === "" ? chatDraft : `${current.trimEnd()}\n\n${chatDraft}`));
  }, [chatDraft]);
  useEffect(() => {
    if (!Array.isArray(chatAttachments)) return;
    uiStore.setSlice("ui", { chatAttachments: null, commandScreen: "chat" });
    void tray.attach(chatAttachments.filter((path): path is string => typeof path === "string"));
  }, [chatAttachments]); // tray.attach changes with the intent, the hand-over does not

  useEffect(() => {
    if (modeFocus !== intent) return;
    (textBox.current ?? sendButton.current)?.focus();
    uiStore.setSlice("ui", { modeFocus: null });
  }, [modeFocus, intent]);

  const args = aiContextArgs(aiContext);
  const blank = text.trim() === "" && tray.items.length === 0;
  const reason =
    blocked ??
    (intent === "planning" && blank && !fileMode
      ? translate("conv.reason.planning")
      : intent === "chat" && blank
        ? translate("conv.reason.chat")
        : intent === "ai-context" && "error" in args
          ? args.error
          : null);

  const send = async () => {
    if (reason || sending) return;
    setSending(true);
    try {
      let started = false;
      if (fileMode) {
        if (!project) return;
        if (await startByIntent("planning", { text: relativeDoc(projectFile, project) })) setProjectFile(null);
      } else if (intent === "planning" || intent === "chat") {
        const composed = tray.compose(intent === "planning" ? text.trim() : text);
        if (composed.trim() === "") return;
        started =
          intent === "chat" && firstMessageTaker().takes(uiStore.getState())
            ? await firstMessageTaker().send(composed)
            : await startByIntent(intent, { text: composed, attachmentsId: tray.attachmentsId ?? undefined });
        if (started) {
          tray.clear();
          setText("");
        }
      } else if (intent === "init") await startByIntent("init");
      else await startByIntent("ai-context", { aiContext });
    } finally {
      setSending(false);
    }
  };

  const onKeyDown = (event: KeyboardEvent) => {
    if (event.nativeEvent.isComposing || event.key !== "Enter") return;
    const modified = event.ctrlKey || event.metaKey;
    if (modified || (intent === "chat" && !event.shiftKey)) {
      event.preventDefault();
      void send();
    }
  };

  const chooseProjectFile = async () => {
    const path = await pickFile(translate("conv.projectFile.dialog"), project ?? undefined, ["md", "txt"]);
    if (path !== null) setProjectFile(path);
  };

  const chooseIntent = (next: string) => {
    setCommandScreen(next);
    if (next === "init") showHome();
  };

  return (
    <div ref={area} className="composer-start" data-testid="composer-start" data-intent={intent} onPaste={hasTray ? tray.onPaste : undefined}>
      <select
        className="intent-select bg-input border rounded-sm text"
        data-testid="composer-intent"
        aria-label={translate("conv.intent.label")}
        value={intent}
        onChange={(event) => chooseIntent(event.target.value)}
      >
        {INTENTS.map((id) => (
          <option key={id} value={id}>
            {intentLabel(id, technical)}
          </option>
        ))}
      </select>
      {fileMode && project && (
        <div className="project-file text-12">
          <p className="project-file-line">
            <span className="font-mono">{translate("conv.projectFile.line", { path: relativeDoc(projectFile, project) })}</span>
            <button
              type="button"
              className="attachment-remove"
              aria-label={translate("conv.projectFile.remove", { path: relativeDoc(projectFile, project) })}
              onClick={() => setProjectFile(null)}
            >
              ×
            </button>
          </p>
          <p className="text-11.5 text-3">{translate("conv.projectFile.hint")}</p>
        </div>
      )}
      {/* One text box for both intents that take text: a change of intent keeps the element, and
          with it the keyboard, so keys typed on while the new intent is drawn are not lost. */}
      {((intent === "planning" && !fileMode) || intent === "chat") && (
        <FieldBlock>
          <textarea
            ref={textBox}
            className="composer-text bg-input border rounded-sm text"
            {...textBoxAttributes(intent)}
            value={text}
            onChange={(event) => setText(event.target.value)}
            onKeyDown={onKeyDown}
          />
        </FieldBlock>
      )}
      {intent === "init" && <p className="text-12 text-2">{translate("conv.init.note")}</p>}
      {intent === "ai-context" && <AiContextOptionsView options={aiContext} onChange={setAiContext} technical={technical} preview={"preview" in args ? args.preview : null} />}
      {hasTray && <AttachmentsTray tray={tray} />}
      <SeparateCopyOption flag="sessionInWorktree" testId="session-in-worktree" asSwitch />
      <div className="composer-send-row">
        {intent === "planning" ? (
          <PlanningAttachMenu disabled={fileMode} onPickFiles={() => void tray.pick()} onPickProjectFile={() => void chooseProjectFile()} />
        ) : (
          hasTray && (
            <Button variant="ghost" onClick={() => void tray.pick()}>
              {translate("conv.attach")}
            </Button>
          )
        )}
        {/* The reason sits beside the button it explains, in the row's free room: it comes and
            goes as the text does, and the row keeps its height, so the button stays put. */}
        {reason ? (
          <p className="composer-reason text-11.5 text-3" data-testid="composer-start-reason" title={reason}>
            {reason}
          </p>
        ) : (
          <span className="composer-spacer" />
        )}
        <Button ref={sendButton} variant="primary" data-testid={SEND_IDS[intent]} reason={reason} disabled={sending} onClick={() => void send()}>
          {translate(`conv.send.${intent}`)}
        </Button>
      </div>
      {replacing !== null && (
        <Dialog
          title={translate("conv.draft.replace.title")}
          onClose={() => setReplacing(null)}
          footer={
            <>
              <Button onClick={() => setReplacing(null)}>{translate("conv.draft.replace.keep")}</Button>
              <Button
                variant="primary"
                onClick={() => {
                  setText(replacing);
                  setReplacing(null);
                }}
              >
                {translate("conv.draft.replace.confirm")}
              </Button>
            </>
          }
        >
          <p>{translate("conv.draft.replace.body")}</p>
        </Dialog>
      )}
    </div>
  );
}

interface AiContextProps {
  options: AiContextOptions;
  onChange: (options: AiContextOptions) => void;
  technical: boolean;
  preview: string | null;
}

function AiContextOptionsView({ options, onChange, technical, preview }: AiContextProps) {
  const [open, setOpen] = useState(false);
  const toggle = (id: string) =>
    onChange({ ...options, ids: options.ids.includes(id) ? options.ids.filter((other) => other !== id) : [...options.ids, id] });
  return (
    <div className="ai-context">
      <p className="text-12 text-2">{translate("conv.aiContext.note")}</p>
      {technical && preview && (
        <p className="text-12">
          {translate("conv.aiContext.command")}: <code data-testid="ai-context-preview">{preview}</code>
        </p>
      )}
      <Button variant="ghost" data-testid="ai-context-options-toggle" aria-expanded={open} onClick={() => setOpen((value) => !value)}>
        {translate("conv.aiContext.options")}
      </Button>
      {open && (
        <div className="ai-context-options border rounded-sm">
          <label className="text-12">
            {translate("conv.aiContext.filter")}{" "}
            <select value={options.mode} onChange={(event) => onChange({ ...options, mode: event.target.value as AiContextOptions["mode"] })}>
              <option value="all">{translate("conv.aiContext.mode.all")}</option>
              <option value="include">{translate("conv.aiContext.mode.include")}</option>
              <option value="exclude">{translate("conv.aiContext.mode.exclude")}</option>
            </select>
          </label>
          {options.mode !== "all" &&
            AI_CONTEXT_IDS.map((id) => (
              <label key={id} className="text-12 ai-context-id" title={aiContextFile(id)}>
                <input type="checkbox" data-testid={`ai-context-id-${id}`} checked={options.ids.includes(id)} onChange={() => toggle(id)} /> {id}
              </label>
            ))}
          <label className="text-12" title={translate("conv.aiContext.adopt.hint")}>
            <input type="checkbox" checked={options.adopt} onChange={(event) => onChange({ ...options, adopt: event.target.checked })} />{" "}
            {translate("conv.aiContext.adopt")}
          </label>
        </div>
      )}
    </div>
  );
}
