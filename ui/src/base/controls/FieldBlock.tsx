// The box every text field of the interface sits in: a plain block of its own, so that the field
// is never an item of a flex or grid box. WebKit lays out a text field alone after a key, and
// repaints only the field, when the field's parent is a plain block; as an item of a flex or grid
// box it cannot, and each key lays out and repaints every box from the field up to the window
// (with the page painted in software, some 30 ms a key and more under load, so that keys queue up
// behind the painting and a click overtakes them). The block takes the field's place in its
// parent's layout: the flex sizing a field had goes on the block, given in `className`.
import type { ReactNode } from "react";

export function FieldBlock({ className, children }: { className?: string; children: ReactNode }) {
  return <div className={className ? `field-block ${className}` : "field-block"}>{children}</div>;
}
