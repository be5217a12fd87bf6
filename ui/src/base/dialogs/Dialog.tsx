// A modal dialog over a full-window overlay. It takes the focus when it opens, keeps Tab inside,
// consumes Escape (closing unless told not to) and gives the focus back when it closes, unless
// what closed it handed the keyboard to another place.
import { useId, useLayoutEffect, useRef, type KeyboardEvent, type ReactNode, type RefObject } from "react";
import { createPortal } from "react-dom";
import { focusableElements } from "./focusables";

export interface DialogProps {
  title: ReactNode;
  /** A line shown above the title (a brand or context line). */
  eyebrow?: ReactNode;
  onClose: () => void;
  initialFocus?: RefObject<HTMLElement | null>;
  /** Asked when the dialog closes: false leaves the focus where the closing put it. */
  returnsFocus?: () => boolean;
  allowEscape?: boolean;
  footer?: ReactNode;
  children?: ReactNode;
  testId?: string;
  /** Names the dialog for tests and styles (`data-dialog`). */
  kind?: string;
  /** The dialog's current state, for tests and styles (`data-state`). */
  state?: string;
  className?: string;
}

export function Dialog({
  title,
  eyebrow,
  onClose,
  initialFocus,
  returnsFocus,
  allowEscape = true,
  footer,
  children,
  testId,
  kind,
  state,
  className,
}: DialogProps) {
  const titleId = useId();
  const boxRef = useRef<HTMLDivElement>(null);
  const returns = useRef(returnsFocus);
  returns.current = returnsFocus;

  useLayoutEffect(() => {
    const previous = document.activeElement as HTMLElement | null;
    const box = boxRef.current!;
    const target = initialFocus?.current ?? focusableElements(box)[0] ?? box;
    target.focus();
    return () => {
      if (returns.current && !returns.current()) return;
      if (previous && previous !== document.body && previous.isConnected) previous.focus();
    };
    // The focus is taken once, when the dialog opens.
  }, []);

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key === "Escape") {
      event.preventDefault();
      event.stopPropagation();
      if (allowEscape) onClose();
      return;
    }
    if (event.key === "Tab") trapTab(event, boxRef.current!);
  };

  return createPortal(
    <div className="dialog-overlay bg-overlay" data-testid="dialog-overlay">
      <div
        ref={boxRef}
        className={["dialog bg-panel border-strong rounded-card-lg text", className].filter(Boolean).join(" ")}
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        tabIndex={-1}
        data-testid={testId}
        data-dialog={kind}
        data-state={state}
        onKeyDown={onKeyDown}
      >
        {eyebrow !== undefined && <div className="dialog-eyebrow">{eyebrow}</div>}
        <h2 className="dialog-title text-14 font-semibold text-strong" id={titleId}>
          {title}
        </h2>
        <div className="dialog-body">{children}</div>
        {footer !== undefined && <div className="dialog-footer">{footer}</div>}
      </div>
    </div>,
    document.body,
  );
}

/** Keeps Tab and Shift+Tab cycling through the dialog's focusable elements. */
function trapTab(event: KeyboardEvent<HTMLDivElement>, box: HTMLElement): void {
  const focusables = focusableElements(box);
  event.preventDefault();
  if (focusables.length === 0) return;
  const first = focusables[0];
  const last = focusables[focusables.length - 1];
  const active = document.activeElement as HTMLElement | null;
  const index = active ? focusables.indexOf(active) : -1;
  if (event.shiftKey) {
    (index <= 0 ? last : focusables[index - 1]).focus();
  } else {
    (index === -1 || index === focusables.length - 1 ? first : focusables[index + 1]).focus();
  }
}
