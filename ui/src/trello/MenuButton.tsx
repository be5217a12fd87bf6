// A button that opens a menu: arrows open it and move through it, Home and End jump, Enter or
// space choose, Escape or a press outside close it and the focus returns to the button.
import { useEffect, useId, useRef, useState, type KeyboardEvent, type ReactNode } from "react";
import { usePopupPlacement } from "../base/controls/usePopupPlacement";

export interface MenuItem {
  id: string;
  label: ReactNode;
  checked?: boolean;
  disabled?: boolean;
  onSelect: () => void;
}

export interface MenuButtonProps {
  label: ReactNode;
  ariaLabel?: string;
  items: MenuItem[];
  empty?: string;
  disabled?: boolean;
  className?: string;
  testId?: string;
  /** Check items keep the menu open after a choice. */
  keepOpen?: boolean;
}

export function MenuButton({ label, ariaLabel, items, empty, disabled, className, testId, keepOpen }: MenuButtonProps) {
  const menuId = useId();
  const [open, setOpen] = useState(false);
  const button = useRef<HTMLButtonElement>(null);
  const menu = useRef<HTMLDivElement>(null);
  usePopupPlacement(menu, open, { anchor: button });
  const focusItem = (index: number) => {
    const entries = Array.from(menu.current?.querySelectorAll<HTMLElement>('[role^="menuitem"]') ?? []);
    if (entries.length > 0) entries[(index + entries.length) % entries.length].focus();
  };
  const close = (refocus: boolean) => {
    setOpen(false);
    if (refocus) button.current?.focus();
  };

  useEffect(() => {
    if (!open) return;
    focusItem(0);
    const onPointerDown = (event: PointerEvent) => {
      const target = event.target as Node;
      if (!menu.current?.contains(target) && !button.current?.contains(target)) setOpen(false);
    };
    document.addEventListener("pointerdown", onPointerDown);
    return () => document.removeEventListener("pointerdown", onPointerDown);
  }, [open]);

  const onButtonKey = (event: KeyboardEvent<HTMLButtonElement>) => {
    if (event.key === "ArrowDown" || event.key === "ArrowUp") {
      event.preventDefault();
      setOpen(true);
    }
  };
  const onMenuKey = (event: KeyboardEvent<HTMLDivElement>) => {
    const entries = Array.from(menu.current?.querySelectorAll<HTMLElement>('[role^="menuitem"]') ?? []);
    const index = entries.indexOf(document.activeElement as HTMLElement);
    if (event.key === "ArrowDown") focusItem(index + 1);
    else if (event.key === "ArrowUp") focusItem(index - 1);
    else if (event.key === "Home") focusItem(0);
    else if (event.key === "End") focusItem(entries.length - 1);
    else if (event.key === "Escape") close(true);
    else if (event.key === "Tab") setOpen(false);
    else return;
    event.preventDefault();
    event.stopPropagation();
  };

  return (
    <span className={`trello-menu ${className ?? ""}`}>
      <button
        ref={button}
        type="button"
        className="btn btn-secondary"
        aria-haspopup="menu"
        aria-expanded={open}
        aria-controls={open ? menuId : undefined}
        aria-label={ariaLabel}
        disabled={disabled}
        data-testid={testId}
        onClick={() => setOpen((value) => !value)}
        onKeyDown={onButtonKey}
      >
        {label}
      </button>
      {open && (
        <div ref={menu} id={menuId} role="menu" className="trello-menu-list bg-panel border-strong rounded-md" onKeyDown={onMenuKey}>
          {items.length === 0 && empty && <p className="text-12 text-3 trello-menu-empty">{empty}</p>}
          {items.map((item) => (
            <button
              key={item.id}
              type="button"
              role={item.checked === undefined ? "menuitem" : "menuitemcheckbox"}
              aria-checked={item.checked}
              disabled={item.disabled}
              className="trello-menu-item text-12"
              tabIndex={-1}
              onClick={() => {
                item.onSelect();
                if (!keepOpen || item.checked === undefined) close(true);
              }}
            >
              {item.checked !== undefined && <span aria-hidden="true" className="trello-check">{item.checked ? "✓" : ""}</span>}
              {item.label}
            </button>
          ))}
        </div>
      )}
    </span>
  );
}
