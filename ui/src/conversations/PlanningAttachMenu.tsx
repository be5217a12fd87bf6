// The planning composer's "Anexar" menu: images or files into the tray, or one project file whose
// content the assistant reads as the feature's description.
import { useEffect, useRef, useState } from "react";
import { usePopupPlacement } from "../base/controls/usePopupPlacement";
import { Button } from "../base/dialogs/Button";
import { translate } from "../base/translate";

interface Props {
  disabled: boolean;
  onPickFiles: () => void;
  onPickProjectFile: () => void;
}

export function PlanningAttachMenu({ disabled, onPickFiles, onPickProjectFile }: Props) {
  const [open, setOpen] = useState(false);
  const root = useRef<HTMLDivElement>(null);
  const menu = useRef<HTMLDivElement>(null);
  usePopupPlacement(menu, open);
  useEffect(() => {
    if (!open) return;
    const onPointer = (event: PointerEvent) => {
      if (!root.current?.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener("pointerdown", onPointer);
    return () => document.removeEventListener("pointerdown", onPointer);
  }, [open]);
  const choose = (action: () => void) => {
    setOpen(false);
    action();
  };
  return (
    <div ref={root} className="composer-options-root" onKeyDown={(event) => event.key === "Escape" && setOpen(false)}>
      <Button variant="ghost" aria-haspopup="menu" aria-expanded={open} disabled={disabled} onClick={() => setOpen((value) => !value)}>
        {translate("conv.attach")}
      </Button>
      {open && (
        <div ref={menu} className="attach-menu bg-panel border rounded-sm" role="menu" aria-label={translate("conv.attach")}>
          <button type="button" role="menuitem" className="attach-menu-item text-12" onClick={() => choose(onPickFiles)}>
            {translate("conv.attach.files")}
          </button>
          <button type="button" role="menuitem" className="attach-menu-item text-12" onClick={() => choose(onPickProjectFile)}>
            {translate("conv.attach.projectFile")}
          </button>
        </div>
      )}
    </div>
  );
}
