// The unseen field that takes the keyboard for a file being opened, until its editor can.
import { useLayoutEffect, useRef, type KeyboardEvent } from "react";
import { translate } from "../base/translate";
import { holdKeysFor } from "./held_keys";

/** What Tab inserts in the editor: one indentation unit. */
const INDENT = "    ";

export function KeyHolder({ path }: { path: string }) {
  const field = useRef<HTMLTextAreaElement>(null);
  const hold = useRef<ReturnType<typeof holdKeysFor> | null>(null);

  useLayoutEffect(() => {
    const own = holdKeysFor(path, field.current!);
    hold.current = own;
    field.current!.focus({ preventScroll: true });
    return () => {
      hold.current = null;
      own.release();
    };
  }, [path]);

  // Tab would leave the field; in the editor it indents, so the field keeps it as the indentation.
  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.key !== "Tab" || event.ctrlKey || event.metaKey || event.altKey || event.nativeEvent.isComposing) return;
    event.preventDefault();
    if (!event.shiftKey) event.currentTarget.setRangeText(INDENT, event.currentTarget.selectionStart, event.currentTarget.selectionEnd, "end");
  };

  return (
    <textarea
      ref={field}
      className="sr-only"
      data-testid="editor-key-holder"
      aria-label={translate("editor.loading", { path })}
      autoComplete="off"
      spellCheck={false}
      onKeyDown={onKeyDown}
      onCompositionStart={() => hold.current?.composing(true)}
      onCompositionEnd={() => hold.current?.composing(false)}
    />
  );
}
