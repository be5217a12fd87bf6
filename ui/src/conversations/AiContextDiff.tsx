// "Artefatos do /ai-context": what the last /ai-context run changed, one entry per artifact, each
// changed one with its unified diff (open at first). Diff lines are text, coloured by kind.
import { useState } from "react";
import { translate } from "../base/translate";
import { diffEntries, diffLineKind, type DiffEntry } from "./ai_context_diff";

export function AiContextDiff({ event }: { event: unknown }) {
  const entries = diffEntries(event);
  const changed = entries.filter((entry) => entry.changed).length;
  return (
    <section className="ai-context-diff card border rounded-sm" data-testid="ai-context-diff" aria-label={translate("conv.diff.title")}>
      <h3 className="text-12 font-semibold">{translate("conv.diff.title")}</h3>
      <p className="text-11.5 text-2">{translate("conv.diff.summary", { changed, unchanged: entries.length - changed })}</p>
      <ul className="ai-context-diff-entries">
        {entries.map((entry) => (
          <DiffEntryView key={entry.path} entry={entry} />
        ))}
      </ul>
    </section>
  );
}

function DiffEntryView({ entry }: { entry: DiffEntry }) {
  const [open, setOpen] = useState(true);
  return (
    <li className="text-12">
      <span className="font-mono">{entry.path}</span> <span className="text-3">{translate(entry.changed ? "conv.diff.changed" : "conv.diff.unchanged")}</span>
      {entry.changed && (
        <>
          {" "}
          <button type="button" className="link-button text-11" aria-expanded={open} onClick={() => setOpen((value) => !value)}>
            {translate(open ? "conv.diff.hide" : "conv.diff.show", { path: entry.path })}
          </button>
          {open && <UnifiedDiff text={entry.diff} />}
        </>
      )}
    </li>
  );
}

function UnifiedDiff({ text }: { text: string }) {
  if (text === "") return <p className="text-11.5 text-3">{translate("conv.diff.empty")}</p>;
  const lines = text.replace(/\r?\n$/, "").split(/\r?\n/);
  return (
    <pre className="unified-diff font-mono text-11.5" aria-label={translate("conv.diff.label")}>
      {lines.map((line, index) => (
        <span key={index} className={`diff-line diff-${diffLineKind(line)}`}>
          {line}
          {"\n"}
        </span>
      ))}
    </pre>
  );
}
