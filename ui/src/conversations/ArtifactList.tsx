// The files a planning created or changed, folded to one line between the panel's top area and
// the log: the documents themselves open in the center, so the list stays out of the log's room
// until it is asked for. Outside the top area, which scrolls when short, it stays in view without
// covering the steps or the tabs; opened, it takes at most half the panel and scrolls within.
import { translate } from "../base/translate";
import { openConversationDocument } from "./useDocumentsVisibility";

export function ArtifactList({ files }: { files: unknown }) {
  const list = (Array.isArray(files) ? files : []) as Array<{ path?: unknown; change?: unknown }>;
  if (list.length === 0) return null;
  return (
    <details className="artifact-list card border rounded-sm" aria-label={translate("conv.artifacts.title")}>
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
