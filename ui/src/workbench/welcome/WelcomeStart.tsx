// The three ways to start: open a folder, open one for its Trello board, or a new idea.
import { useState, type FormEvent } from "react";
import { FieldBlock } from "../../base/controls/FieldBlock";
import { Button } from "../../base/dialogs/Button";
import { chooseAndOpenProject, openEmptyFolderAndDescribe, openFolderForTrello, startNewIdea } from "../project_flow";
import { useUiState } from "../../base/store";
import { translate } from "../../base/translate";

function StartCard({ testId, title, body, children }: { testId: string; title: string; body: string; children: React.ReactNode }) {
  return (
    <article className="welcome-card bg-card border rounded-card" data-testid={testId}>
      <h3 className="text-14 font-semibold text-strong">{title}</h3>
      <p className="text-2">{body}</p>
      <div className="welcome-card-actions">{children}</div>
    </article>
  );
}

export function WelcomeStart() {
  const opening = useUiState((state) => state.project.opening);
  const [name, setName] = useState("");
  const [refused, setRefused] = useState(false);
  const busy = opening ? translate("project.opening") : null;
  const nameReason = name.trim() === "" ? translate("welcome.new.nameRequired") : null;

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (busy || nameReason) return;
    const result = await startNewIdea(name);
    if (result.status === "refused") setRefused(true);
  };

  return (
    <section className="welcome-start" aria-label={translate("welcome.start")}>
      <StartCard testId="welcome-open" title={translate("welcome.open.title")} body={translate("welcome.open.body")}>
        <Button variant="primary" reason={busy} onClick={() => void chooseAndOpenProject()}>
          {translate("welcome.open.action")}
        </Button>
      </StartCard>
      <StartCard testId="welcome-trello" title={translate("welcome.trello.title")} body={translate("welcome.trello.body")}>
        <Button variant="secondary" reason={busy} onClick={() => void openFolderForTrello()}>
          {translate("welcome.trello.action")}
        </Button>
      </StartCard>
      {refused ? (
        <StartCard testId="welcome-empty-folder" title={translate("welcome.empty.title")} body={translate("welcome.empty.body")}>
          <Button variant="secondary" reason={busy} onClick={() => void openEmptyFolderAndDescribe()}>
            {translate("welcome.empty.action")}
          </Button>
        </StartCard>
      ) : (
        <StartCard testId="welcome-new" title={translate("welcome.new.title")} body={translate("welcome.new.body")}>
          <form className="welcome-new-form" onSubmit={(event) => void submit(event)}>
            <label className="welcome-field">
              <span className="text-12 text-2">{translate("welcome.new.name")}</span>
              <FieldBlock>
                <input
                  className="font-mono bg-input border rounded-sm text"
                  placeholder={translate("welcome.new.placeholder")}
                  spellCheck={false}
                  autoComplete="off"
                  value={name}
                  onChange={(event) => setName(event.target.value)}
                />
              </FieldBlock>
            </label>
            <Button type="submit" variant="secondary" reason={busy ?? nameReason} showReason>
              {translate("welcome.new.action")}
            </Button>
          </form>
        </StartCard>
      )}
    </section>
  );
}
