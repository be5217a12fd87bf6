// The documents of the active conversation in the center of the mode Conversar, read from disk
// again whenever the project's files change.
import { useEffect, useRef, useState } from "react";
import { errorText, listenOwnWindow, subscribeUntilTeardown } from "../base/adapter";
import { Button } from "../base/dialogs/Button";
import { uiStore, useUiState } from "../base/store";
import { translate } from "../base/translate";
import { acquireProjectWatch, openFile } from "../workspace";
import { MarkdownView } from "./markdown/MarkdownView";
import { conversationDocuments, documentPath, readDocument, type ConversationDocument, type DocumentKind } from "./conversation_documents";

type Loaded = Record<string, { text: string } | { error: string } | { missing: true }>;

/** Reads every document; the latest reading wins, and a change of the project's files reads again. */
function useDocumentTexts(project: string, documents: ConversationDocument[]): Loaded | null {
  const [loaded, setLoaded] = useState<Loaded | null>(null);
  const key = documents.map((doc) => `${doc.kind}:${doc.path}:${doc.listed}`).join("|");
  const reading = useRef(0);
  useEffect(() => {
    if (documents.length === 0) {
      setLoaded({});
      return;
    }
    const read = () => {
      reading.current += 1;
      const mine = reading.current;
      Promise.all(
        documents.map(async (doc) => {
          try {
            return [doc.path, { text: await readDocument(documentPath(project, doc.path)) }] as const;
          } catch (error) {
            return [doc.path, doc.listed ? { error: errorText(error) } : { missing: true as const }] as const;
          }
        }),
      ).then((entries) => {
        if (mine === reading.current) setLoaded(Object.fromEntries(entries));
      });
    };
    setLoaded(null);
    read();
    const release = acquireProjectWatch(project);
    const stop = subscribeUntilTeardown(() => listenOwnWindow("fs://tree-changed", read));
    return () => {
      reading.current += 1;
      release();
      stop();
    };
  }, [project, key]); // the key stands for the documents list
  return loaded;
}

export function DocumentsPanel() {
  const project = useUiState((state) => state.project.current?.path ?? null);
  const artifacts = useUiState((state) => state.session.artifacts);
  const artifactPath = useUiState((state) => state.ui.artifactPath);
  const documents = conversationDocuments(artifacts);
  const loaded = useDocumentTexts(project ?? "", documents);
  const [selected, setSelected] = useState<DocumentKind | null>(null);
  const [source, setSource] = useState(false);

  useEffect(() => {
    if (!artifactPath) return;
    const target = documents.find((doc) => doc.path === artifactPath || documentPath(project ?? "", doc.path) === artifactPath);
    if (target) setSelected(target.kind);
    else if (project) openFile(documentPath(project, artifactPath));
    uiStore.setSlice("ui", { artifactPath: null });
  }, [artifactPath]); // only a new request selects

  if (!project) return null;
  if (documents.length === 0) {
    return (
      <div className="documents-panel documents-empty" data-testid="documents-panel">
        <p className="text-12 text-2">{translate("conv.docs.none")}</p>
        <Button onClick={() => uiStore.setSlice("ui", (ui) => ({ chatFocus: ui.chatFocus + 1 }))}>{translate("conv.docs.goToConversation")}</Button>
      </div>
    );
  }
  if (!loaded) {
    return (
      <div className="documents-panel" data-testid="documents-panel">
        <p className="text-12 text-3">{translate("conv.docs.loading")}</p>
      </div>
    );
  }
  const available = documents.filter((doc) => !("missing" in (loaded[doc.path] ?? { missing: true })));
  const current = documents.find((doc) => doc.kind === selected && available.includes(doc)) ?? available[0] ?? null;
  const entry = current ? loaded[current.path] : null;
  return (
    <div className="documents-panel" data-testid="documents-panel">
      <div className="documents-bar">
        <div role="tablist" aria-label={translate("conv.docs.tabs")} className="documents-tabs">
          {documents.map((doc) => {
            const missing = !available.includes(doc);
            const label = translate(`conv.docs.${doc.kind}`);
            return (
              <button
                key={doc.kind}
                type="button"
                role="tab"
                aria-selected={current?.kind === doc.kind}
                disabled={missing}
                title={missing ? translate("conv.docs.missing", { doc: label }) : undefined}
                onClick={() => setSelected(doc.kind)}
              >
                {label}
              </button>
            );
          })}
        </div>
        <div role="radiogroup" aria-label={translate("conv.docs.mode")} className="documents-mode">
          {[false, true].map((asSource) => (
            <button key={String(asSource)} type="button" role="radio" aria-checked={source === asSource} onClick={() => setSource(asSource)}>
              {translate(asSource ? "conv.docs.source" : "conv.docs.read")}
            </button>
          ))}
        </div>
      </div>
      {current && (
        <div className="document-view" role="tabpanel">
          <p className="document-path font-mono text-11 text-3">{current.path}</p>
          {entry && "error" in entry && (
            <p className="text-12 text-danger" role="alert">
              {translate("conv.docs.failed", { message: entry.error })}
            </p>
          )}
          {entry && "text" in entry && (source ? <pre className="document-source font-mono text-12">{entry.text}</pre> : <MarkdownView text={entry.text} />)}
        </div>
      )}
    </div>
  );
}
