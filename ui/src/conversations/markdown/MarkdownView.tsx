// Markdown of messages and documents; the renderer and its grammars load on first use, meanwhile
// the text shows as it is.
import { lazy, memo, Suspense } from "react";

const MarkdownRenderer = lazy(() => import("./MarkdownRenderer"));

export const MarkdownView = memo(function MarkdownView({ text }: { text: string }) {
  return (
    <div className="markdown">
      <Suspense fallback={<p className="markdown-plain">{text}</p>}>
        <MarkdownRenderer text={text} />
      </Suspense>
    </div>
  );
});
