// "Atualizações": one button that opens the check dialog; the focus comes back to it on closing.
import { useRef, useState } from "react";
import { Button } from "../base/dialogs/Button";
import { translate } from "../base/translate";
import { SectionHeader } from "../base/controls/settings_controls";
import { UpdateCheckDialog } from "./UpdateCheckDialog";

export function UpdatesSection() {
  const [open, setOpen] = useState(false);
  const button = useRef<HTMLButtonElement>(null);
  return (
    <section className="settings-section" data-testid="settings-updates">
      <SectionHeader title={translate("settings.section.updates")} subtitle={translate("updates.subtitle")} />
      <div>
        <Button ref={button} variant="primary" data-testid="settings-check-updates" onClick={() => setOpen(true)}>
          {translate("updates.check")}
        </Button>
      </div>
      {open && (
        <UpdateCheckDialog
          onClose={() => {
            setOpen(false);
            button.current?.focus();
          }}
        />
      )}
    </section>
  );
}
