// The text box that names a new branch: Enter creates it, Escape or a press outside closes it.
import { useEffect, useRef, useState } from "react";
import { translate } from "../base/translate";
import { createBranch } from "./git_actions";

export function BranchCreateInput({ root, names, busy, onClose }: { root: string; names: string[]; busy: boolean; onClose: () => void }) {
  const [name, setName] = useState("");
  const [message, setMessage] = useState<string | null>(null);
  const box = useRef<HTMLDivElement>(null);
  const input = useRef<HTMLInputElement>(null);
  const closeRef = useRef(onClose);
  closeRef.current = onClose;
  useEffect(() => {
    input.current?.focus();
    const onPointer = (event: PointerEvent) => {
      if (!box.current?.contains(event.target as Node)) closeRef.current();
    };
    document.addEventListener("pointerdown", onPointer);
    return () => document.removeEventListener("pointerdown", onPointer);
  }, []);

  const submit = async () => {
    if (busy) return;
    const trimmed = name.trim();
    if (trimmed === "") {
      setMessage(translate("git.branch.nameRequired"));
      return;
    }
    if (names.includes(trimmed)) {
      setMessage(translate("git.branch.exists", { branch: trimmed }));
      return;
    }
    const answer = await createBranch(root, trimmed);
    if (answer.kind === "invalid") {
      setMessage(answer.reason === "exists" ? translate("git.branch.exists", { branch: answer.branch }) : translate("git.branch.invalid", { branch: answer.branch }));
      return;
    }
    onClose();
  };

  return (
    <div className="git-create-branch" ref={box}>
      <input
        ref={input}
        className="git-input"
        aria-label={translate("git.branch.newName")}
        placeholder={translate("git.branch.newPlaceholder")}
        value={name}
        onChange={(event) => {
          setName(event.target.value);
          setMessage(null);
        }}
        onKeyDown={(event) => {
          if (event.key === "Enter") {
            event.preventDefault();
            void submit();
          } else if (event.key === "Escape") {
            event.preventDefault();
            event.stopPropagation();
            onClose();
          }
        }}
      />
      {message && (
        <p className="git-reason text-danger-fg text-11.5" role="alert">
          {message}
        </p>
      )}
    </div>
  );
}
