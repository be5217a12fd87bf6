// The files a planning created or changed, folded to one line under the header: the documents
// themselves open in the center, so the list stays out of the log's room until it is asked for.
// When it appears the panel's top area scrolls to it, should the area be too short to show it.
import { useEffect, useRef } from "react";
import { translate } from "../base/translate";
import { openConversationDocument } from "./useDocumentsVisibility";

export function ArtifactList({ files }: { files: unknown }) {
  const list = (Array.isArray(files) ? files : []) as Array<{ path?: unknown; change?: unknown }>;
  const box = useRef<HTMLDetailsElement>(null);
  const shown = list.length > 0;
  useEffect(() => {
    if (shown) box.current?.scrollIntoView({ block: "nearest" });
  }, [shown]);
  if (!shown) return null;
  return (
    <details ref={box} className="artifact-list card border rounded-sm" aria-label={translate("conv.artifacts.title")}>
      <summary className="text-12 font-semibold">{translate("conv.artifacts.summary", { count: list.length })}</summary>
      <ul>
        {list.map((file) => {
          const path = String(file.path ?? "");
          return (
            <li key={path} className="text-12">
              <button type="button" className="link-button font-mono" aria-label={translate("conv.artifacts.open", { path })} onClick={() => openConversationDocument(path)}>
                {path}
              </button>{" "}
              <span className="text-3">{String(file.change ?? "")}</span>
            </li>
          );
        })}
      </ul>
    </details>
  );
}
