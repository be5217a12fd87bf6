// The words of automation rules: command and moment names, and a rule's sentence.
import { translate } from "../base/translate";
import type { FlowCommand, FlowMoment, Rule } from "./trello_state";
import type { TrelloList } from "./trello_types";

const COMMAND_KEYS: Record<FlowCommand, string> = {
  init: "trello.flow.command.init",
  planning: "trello.flow.command.planning",
  "ai-context": "trello.flow.command.aiContext",
  chat: "trello.flow.command.chat",
  run: "trello.flow.command.run",
};

export function commandLabel(command: FlowCommand): string {
  return translate(COMMAND_KEYS[command]);
}

export function momentLabel(moment: FlowMoment): string {
  return translate(`trello.flow.moment.${moment}`);
}

export function ruleSentence(rule: Rule, lists: readonly TrelloList[]): { text: string; missing: boolean } {
  const list = lists.find((candidate) => candidate.id === rule.listId);
  return {
    text: translate("trello.flow.rule", { command: commandLabel(rule.command), moment: momentLabel(rule.moment), list: list ? list.name : rule.listId }),
    missing: !list,
  };
}
