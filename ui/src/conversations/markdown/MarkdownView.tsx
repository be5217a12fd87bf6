// Markdown of messages and documents; the renderer and its grammars load on first use, meanwhile
// the text shows as it is. A paced view (a log's message) also waits for its frame's render
// budget, so many messages arriving at once are parsed over a few frames.
import { lazy, memo, Suspense } from "react";
import { useRenderBudget } from "../render_budget";

const MarkdownRenderer = lazy(() => import("./MarkdownRenderer"));

export const MarkdownView = memo(function MarkdownView({ text, paced = false }: { text: string; paced?: boolean }) {
  return <div className="markdown">{paced ? <PacedMarkdown text={text} /> : <Rendered text={text} />}</div>;
});

function Plain({ text }: { text: string }) {
  return <p className="markdown-plain">{text}</p>;
}

function Rendered({ text }: { text: string }) {
  return (
    <Suspense fallback={<Plain text={text} />}>
      <MarkdownRenderer text={text} />
    </Suspense>
  );
}

function PacedMarkdown({ text }: { text: string }) {
  return useRenderBudget() ? <Rendered text={text} /> : <Plain text={text} />;
}
