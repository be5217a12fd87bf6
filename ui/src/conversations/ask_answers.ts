// The question form's state per question and the answers it sends, including the signals that
// tell the assistant a question is to be discussed or is still unanswered.
import { translate } from "../base/translate";

export interface AskOption {
  label: string;
  description?: string;
}

export interface AskQuestion {
  question: string;
  header?: string;
  multiSelect?: boolean;
  options?: AskOption[];
}

export interface QuestionState {
  selected: string[];
  other: boolean;
  otherText: string;
  discuss: boolean;
  text: string;
  adjustText: Record<string, string>;
}

export interface Answer {
  questionIndex: number;
  selected: string[];
  text?: string;
}

export const emptyQuestionState = (): QuestionState => ({ selected: [], other: false, otherText: "", discuss: false, text: "", adjustText: {} });

export const isAdjust = (label: string) => label.toLowerCase().includes("ajust");
const hasOptions = (question: AskQuestion) => (question.options?.length ?? 0) > 0;
const blank = (text: string) => text.trim() === "";

/** The state after choosing an option, "Outra resposta…" or "Conversar sobre isso". */
export function choose(question: AskQuestion, state: QuestionState, choice: { option: string } | "other" | "discuss"): QuestionState {
  const multi = question.multiSelect === true;
  if (choice === "discuss") {
    return { ...state, selected: [], other: false, discuss: multi ? !state.discuss : true };
  }
  if (choice === "other") {
    return multi ? { ...state, other: !state.other, discuss: false } : { ...state, selected: [], other: true, discuss: false };
  }
  if (!multi) return { ...state, selected: [choice.option], other: false, discuss: false };
  const selected = state.selected.includes(choice.option)
    ? state.selected.filter((label) => label !== choice.option)
    : [...state.selected, choice.option];
  return { ...state, selected, discuss: false };
}

function adjustComplete(question: AskQuestion, state: QuestionState): boolean {
  if (state.other && question.multiSelect !== true) return true;
  return state.selected.filter(isAdjust).every((label) => !blank(state.adjustText[label] ?? ""));
}

export function isAnswered(question: AskQuestion, state: QuestionState): boolean {
  if (!hasOptions(question)) return !blank(state.text);
  if (state.other) return !blank(state.otherText) && adjustComplete(question, state);
  return state.selected.length > 0 && adjustComplete(question, state);
}

export function inDiscussMode(questions: readonly AskQuestion[], states: readonly QuestionState[], discussAllowed: boolean): boolean {
  return discussAllowed && questions.some((question, index) => hasOptions(question) && states[index].discuss);
}

/** Whether the form may be sent as it stands. */
export function canSend(questions: readonly AskQuestion[], states: readonly QuestionState[], discussAllowed: boolean): boolean {
  if (inDiscussMode(questions, states, discussAllowed)) {
    return questions.every((question, index) => {
      const state = states[index];
      if (!hasOptions(question) || state.discuss) return true;
      if (state.other && blank(state.otherText)) return false;
      return adjustComplete(question, state);
    });
  }
  return questions.every((question, index) => isAnswered(question, states[index]));
}

function plainAnswer(question: AskQuestion, state: QuestionState, questionIndex: number): Answer {
  if (!hasOptions(question)) return { questionIndex, selected: [], text: state.text.trim() };
  if (state.other && question.multiSelect !== true) return { questionIndex, selected: [state.otherText.trim()] };
  const selected = (question.options ?? [])
    .filter((option) => state.selected.includes(option.label))
    .map((option) => (isAdjust(option.label) ? `${option.label}: ${(state.adjustText[option.label] ?? "").trim()}` : option.label));
  if (state.other) selected.push(state.otherText.trim());
  return { questionIndex, selected };
}

/** The answers to send, with the discuss and pending signals in discuss mode. */
export function buildAnswers(questions: readonly AskQuestion[], states: readonly QuestionState[], discussAllowed: boolean): Answer[] {
  if (!inDiscussMode(questions, states, discussAllowed)) {
    return questions.map((question, index) => plainAnswer(question, states[index], index));
  }
  const pendingQuestions = questions.filter((question, index) => (hasOptions(question) && states[index].discuss) || !isAnswered(question, states[index]));
  const discussSignal = translate("conv.ask.signal.discuss", { questions: pendingQuestions.map((question) => `"${question.question}"`).join("; ") });
  const pendingSignal = translate("conv.ask.signal.pending");
  return questions.map((question, index) => {
    const state = states[index];
    if (hasOptions(question) && state.discuss) return { questionIndex: index, selected: [discussSignal] };
    if (isAnswered(question, state)) return plainAnswer(question, state, index);
    if (!hasOptions(question)) return { questionIndex: index, selected: [], text: pendingSignal };
    return { questionIndex: index, selected: [pendingSignal] };
  });
}
