// The menu of a tree item: copy the path, rename, delete. It opens at the pointer where it fits,
// moves with the arrows (wrapping), and Escape or Tab close it and give the focus back to the row.
import { useLayoutEffect, useMemo, useRef, type KeyboardEvent } from "react";
import { usePopupPlacement } from "../base/controls/usePopupPlacement";
import { translate } from "../base/translate";

export type ItemAction = "copyPath" | "rename" | "delete";

const ACTIONS: readonly ItemAction[] = ["copyPath", "rename", "delete"];

export interface ItemMenuProps {
  name: string;
  x: number;
  y: number;
  onAction: (action: ItemAction) => void;
  onClose: (giveFocusBack: boolean) => void;
}

export function ItemMenu({ name, x, y, onAction, onClose }: ItemMenuProps) {
  const menu = useRef<HTMLDivElement>(null);
  const at = useMemo(() => ({ x, y }), [x, y]);
  usePopupPlacement(menu, true, { at });

  useLayoutEffect(() => {
    const box = menu.current!;
    box.querySelector<HTMLElement>('[role="menuitem"]')?.focus();
    const onPointerDown = (event: PointerEvent) => {
      if (!box.contains(event.target as Node)) onClose(false);
    };
    document.addEventListener("pointerdown", onPointerDown);
    return () => document.removeEventListener("pointerdown", onPointerDown);
  }, [x, y, onClose]);

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const items = Array.from(menu.current!.querySelectorAll<HTMLElement>('[role="menuitem"]'));
    const index = items.indexOf(document.activeElement as HTMLElement);
    const go = (target: number) => items[(target + items.length) % items.length]?.focus();
    event.stopPropagation();
    if (event.key === "ArrowDown") go(index + 1);
    else if (event.key === "ArrowUp") go(index - 1);
    else if (event.key === "Home") go(0);
    else if (event.key === "End") go(items.length - 1);
    else if (event.key === "Escape" || event.key === "Tab") onClose(true);
    else if (event.key === "Enter" || event.key === " ") {
      if (index >= 0) onAction(ACTIONS[index]);
    } else return;
    event.preventDefault();
  };

  return (
    <div
      ref={menu}
      role="menu"
      aria-label={translate("files.menu", { name })}
      className="tree-menu bg-panel border-strong rounded-md"
      onKeyDown={onKeyDown}
    >
      {ACTIONS.map((action) => (
        <button
          key={action}
          type="button"
          role="menuitem"
          tabIndex={-1}
          className="tree-menu-item text-12.5"
          data-item={action}
          onClick={() => onAction(action)}
        >
          {translate(`files.menu.${action}`)}
        </button>
      ))}
    </div>
  );
}
