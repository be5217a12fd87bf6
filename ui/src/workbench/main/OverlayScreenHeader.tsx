// The header line of a screen laid over the workbench (settings, dashboard): its title and the
// close button back to the workbench, shown whatever the screen's body holds at the moment.
import { OverlayCloseButton } from "./OverlayCloseButton";

export function OverlayScreenHeader({ title }: { title: string }) {
  return (
    <header className="screen-overlay-header" data-testid="screen-overlay-header">
      <h1 className="text-14 font-semibold text-strong">{title}</h1>
      <OverlayCloseButton />
    </header>
  );
}
