// The assistant's structured questions as a form; its answers go out once, and a refused send
// gives the form back with its answers and the error.
import { useEffect, useId, useRef, useState } from "react";
import { FieldBlock } from "../base/controls/FieldBlock";
import { Button } from "../base/dialogs/Button";
import { uiStore } from "../base/store";
import { translate } from "../base/translate";
import {
  buildAnswers,
  canSend,
  choose,
  emptyQuestionState,
  inDiscussMode,
  isAdjust,
  type AskQuestion,
  type QuestionState,
} from "./ask_answers";
import { focusUnlessTyping } from "./focus_rule";

export interface AskEvent {
  request_id: string;
  questions: AskQuestion[];
}

interface Props {
  ask: AskEvent;
  readOnly: boolean;
  answered: boolean;
  discussAllowed: boolean;
  onAnswer: (requestId: string, answers: unknown) => Promise<void>;
}

function stillPending(requestId: string): boolean {
  return uiStore.getState().session.asks.some((entry) => (entry as { request_id?: unknown }).request_id === requestId);
}

export function AskForm({ ask, readOnly, answered, discussAllowed, onAnswer }: Props) {
  const questions = Array.isArray(ask.questions) ? ask.questions : [];
  const [states, setStates] = useState<QuestionState[]>(() => questions.map(emptyQuestionState));
  const [sent, setSent] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const form = useRef<HTMLFormElement>(null);
  const formId = useId();
  const usable = !readOnly && !answered && !sent;
  const discussMode = inDiscussMode(questions, states, discussAllowed);
  const showTip = discussAllowed && !sent && !answered && questions.some((question) => (question.options?.length ?? 0) > 0);

  useEffect(() => {
    if (usable) focusUnlessTyping(form.current?.querySelector<HTMLElement>("input, textarea") ?? null);
  }, [ask.request_id]); // only a newly shown form takes the focus

  const update = (index: number, next: QuestionState) => setStates((current) => current.map((state, i) => (i === index ? next : state)));

  const send = async () => {
    if (!usable || !canSend(questions, states, discussAllowed)) return;
    setSent(true);
    setError(null);
    await onAnswer(ask.request_id, buildAnswers(questions, states, discussAllowed));
    if (stillPending(ask.request_id)) {
      setSent(false);
      setError(uiStore.getState().session.lastError);
    }
  };

  return (
    <form
      ref={form}
      className="ask-form card border rounded-sm"
      aria-label={translate("conv.ask.label", { id: ask.request_id })}
      data-testid="ask-form"
      onSubmit={(event) => {
        event.preventDefault();
        void send();
      }}
    >
      {questions.map((question, index) => (
        <QuestionFields
          key={index}
          name={`${formId}-${index}`}
          index={index}
          total={questions.length}
          question={question}
          state={states[index]}
          disabled={!usable}
          discussAllowed={discussAllowed}
          onChange={(next) => update(index, next)}
        />
      ))}
      {showTip && <p className="ask-tip text-12 text-3">{translate("conv.ask.tip")}</p>}
      {discussMode && !sent && <p className="ask-note text-12 text-2">{translate("conv.ask.discussNote")}</p>}
      {error && (
        <p className="ask-error text-12 text-danger" role="alert">
          {error}
        </p>
      )}
      <Button type="submit" variant="primary" disabled={!usable || !canSend(questions, states, discussAllowed)}>
        {translate(sent || answered ? "conv.ask.sent" : "conv.ask.send")}
      </Button>
    </form>
  );
}

interface FieldsProps {
  name: string;
  index: number;
  total: number;
  question: AskQuestion;
  state: QuestionState;
  disabled: boolean;
  discussAllowed: boolean;
  onChange: (next: QuestionState) => void;
}

function QuestionFields({ name, index, total, question, state, disabled, discussAllowed, onChange }: FieldsProps) {
  const options = Array.isArray(question.options) ? question.options : [];
  const type = question.multiSelect === true ? "checkbox" : "radio";
  return (
    <fieldset className="ask-question" disabled={disabled} aria-labelledby={`${name}-count`}>
      <p id={`${name}-count`} className="ask-count text-11.5 text-3">
        {translate("conv.ask.count", { n: index + 1, total })}
      </p>
      <div className="ask-question-body">
        {question.header && <p className="ask-header text-12 font-semibold">{question.header}</p>}
        <p className="ask-text">{question.question}</p>
        {options.length === 0 ? (
          <FieldBlock>
            <textarea
              className="ask-free bg-input border rounded-sm text"
              aria-label={question.question}
              value={state.text}
              onChange={(event) => onChange({ ...state, text: event.target.value })}
            />
          </FieldBlock>
        ) : (
          <div className="ask-options">
            {options.map((option) => (
              <div key={option.label}>
                <label className="ask-option">
                  <input
                    type={type}
                    name={name}
                    checked={state.selected.includes(option.label)}
                    onChange={() => onChange(choose(question, state, { option: option.label }))}
                  />
                  <span>
                    {option.label}
                    {option.description ? ` — ${option.description}` : ""}
                  </span>
                </label>
                {isAdjust(option.label) && state.selected.includes(option.label) && (
                  <input
                    className="ask-extra bg-input border rounded-sm text"
                    aria-label={translate("conv.ask.adjust", { question: question.question })}
                    placeholder={translate("conv.ask.adjust.placeholder")}
                    value={state.adjustText[option.label] ?? ""}
                    onChange={(event) => onChange({ ...state, adjustText: { ...state.adjustText, [option.label]: event.target.value } })}
                  />
                )}
              </div>
            ))}
            <label className="ask-option">
              <input type={type} name={name} checked={state.other} onChange={() => onChange(choose(question, state, "other"))} />
              <span>{translate("conv.ask.other")}</span>
            </label>
            {state.other && (
              <FieldBlock>
                <input
                  className="ask-extra bg-input border rounded-sm text"
                  aria-label={translate("conv.ask.otherText", { question: question.question })}
                  placeholder={translate("conv.ask.otherText.placeholder")}
                  value={state.otherText}
                  onChange={(event) => onChange({ ...state, otherText: event.target.value })}
                />
              </FieldBlock>
            )}
            {discussAllowed && (
              <label className="ask-option">
                <input type={type} name={name} checked={state.discuss} onChange={() => onChange(choose(question, state, "discuss"))} />
                <span>{translate("conv.ask.discuss")}</span>
              </label>
            )}
          </div>
        )}
      </div>
    </fieldset>
  );
}
