// A block's frame: its title, an optional note, and a skeleton of its shape while its data waits.
import type { ReactNode } from "react";
import { translate } from "../../base/translate";
import { noteText, reasonText } from "../painel_text";
import type { Note, Reason } from "../types";

export function BlockFrame({ title, note = null, subtitle, children, testId }: { title: string; note?: Note; subtitle?: string | null; children: ReactNode; testId?: string }) {
  const noteLine = noteText(note);
  return (
    <section className="painel-block bg-card" aria-label={title} data-testid={testId}>
      <header className="painel-block-header">
        <h3 className="text-13 font-semibold text-strong">{title}</h3>
        {subtitle && <p className="text-11 text-2">{subtitle}</p>}
        {noteLine && (
          <p className="text-11 text-3" data-testid="painel-note">
            {noteLine}
          </p>
        )}
      </header>
      {children}
    </section>
  );
}

export function BlockEmpty({ reason }: { reason: Reason }) {
  return (
    <p className="text-12 text-3" data-testid="painel-empty">
      {reasonText(reason)}
    </p>
  );
}

export function BlockSkeleton({ shape }: { shape: "bars" | "list" | "table" | "cards" }) {
  const count = shape === "bars" ? 6 : 4;
  return (
    <div className={`block-skeleton block-skeleton-${shape}`} aria-busy="true" data-testid="block-skeleton" aria-label={translate("painel.loading")}>
      {Array.from({ length: count }, (_, i) => (
        <div key={i} className="skeleton" style={shape === "bars" ? { height: `${30 + ((i * 37) % 60)}%` } : undefined} />
      ))}
    </div>
  );
}
