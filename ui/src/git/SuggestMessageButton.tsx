// "Sugerir com IA" of the commit card and "Sugerir" of "Salvar versão": asks the assistant for a
// commit message, fills the box with it, or shows why there is none.
import { useState } from "react";
import { Button } from "../base/dialogs/Button";
import { useUiState } from "../base/store";
import { translate } from "../base/translate";
import { suggestCommitMessage, suggestionReason, type SuggestionScope } from "./suggest_commit_message";

export function SuggestMessageButton({ root, scope, label, title, onMessage }: { root: string; scope: SuggestionScope; label: string; title: string; onMessage: (message: string) => void }) {
  const [running, setRunning] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const stateReason = useUiState((state) => suggestionReason(state, scope));
  const reason = running ? translate("git.suggest.running") : stateReason;
  const run = async () => {
    setRunning(true);
    setFailure(null);
    try {
      const answer = await suggestCommitMessage(root, scope);
      if ("message" in answer) onMessage(answer.message);
      else setFailure(answer.reason);
    } finally {
      setRunning(false);
    }
  };
  return (
    <>
      <Button variant="ghost" className="git-suggest-button" reason={reason} title={title} onClick={() => void run()} data-testid={`suggest-${scope}`}>
        {running ? translate("git.suggest.running") : label}
      </Button>
      {failure !== null && (
        <p role="alert" className="git-reason text-danger-fg text-11.5" data-testid="suggest-failure">
          {failure}
        </p>
      )}
    </>
  );
}
