// The composer's attached images and files, and the refusals of the last addition.
import { useEffect, type RefObject } from "react";
import { onFileDrop, pixelRatio, subscribeUntilTeardown } from "../base/adapter";
import { translate } from "../base/translate";
import type { ComposerAttachments } from "./useComposerAttachments";

export function AttachmentsTray({ tray }: { tray: ComposerAttachments }) {
  return (
    <>
      {tray.items.length > 0 && (
        <ul className="attachments-tray" data-testid="attachments-tray" aria-label={translate("conv.tray")}>
          {tray.items.map((item) => (
            <li key={item.path} className="attachment border rounded-sm" title={item.path}>
              {item.image && item.previewUrl ? (
                <img className="attachment-thumb" src={item.previewUrl} alt="" />
              ) : (
                <span className="attachment-icon" aria-hidden="true">
                  ▤
                </span>
              )}
              <span className="attachment-name text-12">{item.name}</span>
              <button
                type="button"
                className="attachment-remove"
                aria-label={translate("conv.tray.remove", { name: item.name })}
                title={translate("conv.tray.remove", { name: item.name })}
                onClick={() => tray.remove(item.path)}
              >
                ×
              </button>
            </li>
          ))}
        </ul>
      )}
      {tray.message && (
        <p className="attachments-message text-12 text-danger" data-testid="attachments-message">
          {tray.message}
        </p>
      )}
    </>
  );
}

/** Attaches the files dropped on the window when the drop point lies inside the area. */
export function useDropInto(area: RefObject<HTMLElement | null>, attach: (paths: string[]) => void, enabled: boolean): void {
  useEffect(() => {
    if (!enabled) return;
    return subscribeUntilTeardown(() =>
      onFileDrop((paths, position) => {
        const rect = area.current?.getBoundingClientRect();
        if (!rect) return;
        const ratio = pixelRatio();
        const x = position.x / ratio;
        const y = position.y / ratio;
        if (x >= rect.left && x <= rect.right && y >= rect.top && y <= rect.bottom) attach(paths);
      }),
    );
  }, [area, attach, enabled]);
}
