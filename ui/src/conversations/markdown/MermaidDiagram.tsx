// A ```mermaid block drawn as a diagram. The renderer loads on first use (never with the page) and
// runs at its strict security level with text labels. Its SVG is shown as an image, never put into
// the page: an image document runs no script, takes no event and fetches nothing.
import { useEffect, useState } from "react";
import { designTokens } from "../../base/theme/tokens";
import { errorText } from "../../base/adapter";
import { translate } from "../../base/translate";

type Drawing = { state: "drawing" } | { state: "drawn"; url: string } | { state: "failed"; message: string };

let nextId = 0;

async function drawDiagram(source: string): Promise<string> {
  const { default: mermaid } = await import("mermaid");
  const { color, font } = designTokens;
  mermaid.initialize({
    startOnLoad: false,
    securityLevel: "strict",
    htmlLabels: false,
    flowchart: { htmlLabels: false },
    theme: "base",
    fontFamily: font.ui,
    themeVariables: {
      darkMode: true,
      background: color.bg.card,
      primaryColor: color.bg.selected,
      primaryTextColor: color.text.DEFAULT,
      primaryBorderColor: color.accent.DEFAULT,
      secondaryColor: color.accent["soft-bg"],
      tertiaryColor: color.bg.input,
      lineColor: color.text[2],
      textColor: color.text.DEFAULT,
    },
  });
  nextId += 1;
  const { svg } = await mermaid.render(`mermaid-diagram-${nextId}`, source);
  return svg;
}

export function MermaidDiagram({ source }: { source: string }) {
  const [drawing, setDrawing] = useState<Drawing>({ state: "drawing" });
  useEffect(() => {
    let current = true;
    let url: string | null = null;
    setDrawing({ state: "drawing" });
    drawDiagram(source).then(
      (svg) => {
        if (!current) return;
        url = URL.createObjectURL(new Blob([svg], { type: "image/svg+xml" }));
        setDrawing({ state: "drawn", url });
      },
      (error: unknown) => current && setDrawing({ state: "failed", message: errorText(error) }),
    );
    return () => {
      current = false;
      if (url) URL.revokeObjectURL(url);
    };
  }, [source]);
  return (
    <div className="md-mermaid">
      {drawing.state === "drawing" && <p className="text-11.5 text-3">{translate("conv.markdown.diagram.drawing")}</p>}
      {drawing.state === "failed" && (
        <>
          <p className="text-11.5 text-danger">{translate("conv.markdown.diagram.invalid", { message: drawing.message })}</p>
          <pre className="md-mermaid-source">{source}</pre>
        </>
      )}
      {drawing.state === "drawn" && (
        <div className="md-mermaid-svg">
          <img src={drawing.url} alt={translate("conv.markdown.diagram.alt")} />
        </div>
      )}
    </div>
  );
}
