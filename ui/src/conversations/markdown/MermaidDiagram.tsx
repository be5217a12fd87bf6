// A ```mermaid block drawn as a diagram. The renderer loads on first use (never with the page) and
// runs at its strict security level: labels are text, no script or click handler survives.
import { useEffect, useRef, useState } from "react";
import { designTokens } from "../../shell/theme/tokens";
import { errorText } from "../../shell/adapter";
import { translate } from "../../shell/translate";

type Drawing = { state: "drawing" } | { state: "drawn" } | { state: "failed"; message: string };

let nextId = 0;

async function drawDiagram(source: string): Promise<string> {
  const { default: mermaid } = await import("mermaid");
  const { color, font } = designTokens;
  mermaid.initialize({
    startOnLoad: false,
    securityLevel: "strict",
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
  const target = useRef<HTMLDivElement>(null);
  useEffect(() => {
    let current = true;
    setDrawing({ state: "drawing" });
    drawDiagram(source).then(
      (svg) => {
        if (!current || !target.current) return;
        // The renderer's own output at the strict level (sanitised by it), never the message text.
        target.current.innerHTML = svg;
        setDrawing({ state: "drawn" });
      },
      (error: unknown) => current && setDrawing({ state: "failed", message: errorText(error) }),
    );
    return () => {
      current = false;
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
      <div ref={target} className="md-mermaid-svg" hidden={drawing.state !== "drawn"} />
    </div>
  );
}
