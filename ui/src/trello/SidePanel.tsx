// A modal side panel over the board: Tab stays inside, Escape and a press on the overlay close it.
import { useRef, type KeyboardEvent, type ReactNode } from "react";
import { focusableElements } from "../base/dialogs/focusables";

export function SidePanel({ label, testId, onEscape, onOverlay, children }: { label: string; testId: string; onEscape: () => void; onOverlay: () => void; children: ReactNode }) {
  const panel = useRef<HTMLDivElement>(null);
  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key === "Escape") {
      if ((event.target as HTMLElement).closest('[role="menu"]')) return;
      event.preventDefault();
      event.stopPropagation();
      onEscape();
      return;
    }
    if (event.key !== "Tab") return;
    const items = focusableElements(panel.current!);
    if (items.length === 0) return;
    const first = items[0];
    const last = items[items.length - 1];
    if (event.shiftKey && document.activeElement === first) {
      event.preventDefault();
      last.focus();
    } else if (!event.shiftKey && document.activeElement === last) {
      event.preventDefault();
      first.focus();
    }
  };
  return (
    <div className="trello-overlay bg-overlay" onPointerDown={(event) => event.target === event.currentTarget && onOverlay()}>
      <div ref={panel} role="dialog" aria-modal="true" aria-label={label} className="trello-side-panel bg-panel border-strong" data-testid={testId} onKeyDown={onKeyDown}>
        {children}
      </div>
    </div>
  );
}
