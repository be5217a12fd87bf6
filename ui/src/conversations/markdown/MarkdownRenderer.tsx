// The Markdown renderer itself, loaded on first use: GitHub-flavoured Markdown where raw HTML stays
// text, links are anchors only for http(s) addresses (opened in the browser by the host) and
// images are never fetched, only named.
import { useState, type ReactNode } from "react";
import Markdown, { type Components } from "react-markdown";
import rehypeHighlight from "rehype-highlight";
import remarkGfm from "remark-gfm";
import { copyText } from "../../base/adapter";
import { translate } from "../../base/translate";
import { MermaidDiagram } from "./MermaidDiagram";

const WEB_ADDRESS = /^https?:\/\//i;

function textOf(node: ReactNode): string {
  if (typeof node === "string" || typeof node === "number") return String(node);
  if (Array.isArray(node)) return node.map(textOf).join("");
  if (node && typeof node === "object" && "props" in node) return textOf((node.props as { children?: ReactNode }).children);
  return "";
}

function CodeBlock({ children }: { children?: ReactNode }) {
  const [copied, setCopied] = useState<"ok" | "failed" | null>(null);
  const copy = async () => {
    const done = await copyText(textOf(children).replace(/\n$/, ""));
    setCopied(done ? "ok" : "failed");
    window.setTimeout(() => setCopied(null), 2000);
  };
  return (
    <div className="md-code">
      <button type="button" className="md-copy text-11" onClick={copy}>
        {translate(copied === "ok" ? "conv.markdown.copied" : copied === "failed" ? "conv.markdown.copyFailed" : "conv.markdown.copy")}
      </button>
      <pre>{children}</pre>
    </div>
  );
}

const components: Components = {
  a({ href, children }) {
    if (typeof href === "string" && WEB_ADDRESS.test(href)) {
      return (
        <a href={href} target="_blank" rel="noopener noreferrer">
          {children}
        </a>
      );
    }
    return <span className="md-link-text">{children}</span>;
  },
  img({ src, alt }) {
    return <span className="md-image text-3">{translate("conv.markdown.image", { alt: alt ?? "", src: typeof src === "string" ? src : "" })}</span>;
  },
  pre({ children }) {
    const code = Array.isArray(children) ? children[0] : children;
    const className = (code as { props?: { className?: unknown } } | null)?.props?.className;
    if (typeof className === "string" && className.split(" ").includes("language-mermaid")) {
      return <MermaidDiagram source={textOf(children).replace(/\n$/, "")} />;
    }
    return <CodeBlock>{children}</CodeBlock>;
  },
  table({ children }) {
    return (
      <div className="md-table">
        <table>{children}</table>
      </div>
    );
  },
};

const remarkPlugins = [remarkGfm];
// The highlighter registers its grammars when its plugin is set up, and a Markdown element sets
// up its plugins on every render: one transform, made on first use, serves every message.
let highlight: ReturnType<typeof rehypeHighlight> | null = null;
function sharedHighlight() {
  highlight ??= rehypeHighlight({ detect: false });
  return highlight;
}
const rehypePlugins = [sharedHighlight];

/** Renders the Markdown text; raw HTML in it shows as its source text. */
export default function MarkdownRenderer({ text }: { text: string }) {
  return (
    <Markdown remarkPlugins={remarkPlugins} rehypePlugins={rehypePlugins} components={components} skipHtml={false}>
      {text}
    </Markdown>
  );
}
