// The branch selector of the branch bar: a button that opens a searchable list of local and
// remote branches, creates a branch from the typed name and switches to the chosen one.
import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { FieldBlock } from "../base/controls/FieldBlock";
import { useUiState } from "../base/store";
import { translate } from "../base/translate";
import { usePopupPlacement } from "../base/controls/usePopupPlacement";
import { invokeCommand } from "../base/adapter";
import { BranchCreateInput } from "./BranchCreateInput";
import { GitIcon } from "./GitIcons";
import { createBranch, inlineCommand } from "./git_actions";
import { withStash } from "./git_flows";
import type { InlineAnswer } from "./git_operation";
import { headLabel } from "./commit_reasons";
import { relativeCommitTime } from "./history_model";
import { wouldOverwrite } from "./humanize_git_error";
import { showToast } from "./git_slice";
import type { BranchesInfo, LogEntry } from "./git_types";
import type { InlineErrorState } from "./GitFeedback";

export interface SwitchDialogRequest {
  kind: "switch";
  target: string;
  confirm: () => void;
}

export interface BranchSelectorProps {
  root: string;
  branches: BranchesInfo | null;
  log: LogEntry[];
  busy: boolean;
  createRequest: number;
  onError: (error: InlineErrorState | null) => void;
  requestDialog: (dialog: SwitchDialogRequest) => void;
}

type Option =
  | { kind: "create"; name: string }
  | { kind: "createFrom" }
  | { kind: "local"; name: string; current: boolean }
  | { kind: "remote"; name: string };

export function selectorLabel(branches: BranchesInfo | null, log: LogEntry[]): string {
  if (!branches) return translate("git.unknown");
  if (branches.detached) return headLabel({ ...branches, current: null }, log) ?? translate("git.branch.detached");
  return branches.current ?? translate("git.unknown");
}

export function branchOptions(branches: BranchesInfo, text: string): Option[] {
  const query = text.trim();
  const lower = query.toLowerCase();
  const options: Option[] = [];
  if (query !== "" && !branches.branches.includes(query)) options.push({ kind: "create", name: query });
  options.push({ kind: "createFrom" });
  for (const name of branches.branches) {
    if (name.toLowerCase().includes(lower)) options.push({ kind: "local", name, current: !branches.detached && name === branches.current });
  }
  for (const name of branches.remoteBranches) {
    if (name.includes("/") && !name.endsWith("/HEAD") && name.toLowerCase().includes(lower)) options.push({ kind: "remote", name });
  }
  return options;
}

/** The local branch a remote branch stands for, when one exists. */
export function localCounterpart(branches: BranchesInfo, remote: string): string | null {
  const name = remote.slice(remote.indexOf("/") + 1);
  return branches.branches.includes(name) ? name : null;
}

export function BranchSelector({ root, branches, log, busy, createRequest, onError, requestDialog }: BranchSelectorProps) {
  const [open, setOpen] = useState(false);
  const [creating, setCreating] = useState(false);
  const [text, setText] = useState("");
  const [message, setMessage] = useState<string | null>(null);
  const [running, setRunning] = useState(false);
  const button = useRef<HTMLButtonElement>(null);
  const search = useRef<HTMLInputElement>(null);
  const list = useRef<HTMLDivElement>(null);
  const box = useRef<HTMLDivElement>(null);
  const popup = useRef<HTMLDivElement>(null);
  const focusRequest = useUiState((state) => state.ui.branchSelectorFocus);
  usePopupPlacement(popup, open && branches !== null, { anchor: button, matchWidth: true });

  useEffect(() => {
    if (focusRequest > 0) button.current?.focus();
  }, [focusRequest]);
  useEffect(() => {
    if (createRequest > 0) {
      setOpen(false);
      setCreating(true);
    }
  }, [createRequest]);
  useEffect(() => {
    if (!open) return;
    search.current?.focus();
    const onPointer = (event: PointerEvent) => {
      if (!box.current?.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener("pointerdown", onPointer);
    return () => document.removeEventListener("pointerdown", onPointer);
  }, [open]);

  const reason = busy ? translate("git.commit.reason.running") : !branches ? translate("git.branch.reason.unknown") : null;
  const label = selectorLabel(branches, log);
  const options = branches ? branchOptions(branches, text) : [];

  const close = (focus: boolean) => {
    setOpen(false);
    if (focus) button.current?.focus();
  };

  const switchTo = async (target: string, remote: boolean) => {
    setRunning(true);
    onError(null);
    const run = (): Promise<InlineAnswer<unknown>> =>
      remote
        ? inlineCommand(root, "checkoutRemote", "git_checkout_remote", { remoteBranch: target })
        : inlineCommand(root, "checkout", "git_checkout", { branch: target });
    const answer = await run();
    setRunning(false);
    if (answer.ok) return;
    if (wouldOverwrite(answer.error)) {
      requestDialog({
        kind: "switch",
        target,
        confirm: () => {
          void (async () => {
            setRunning(true);
            const stashed = await withStash(root, remote ? "checkoutRemote" : "checkout", () =>
              remote ? invokeCommand("git_checkout_remote", { root, remoteBranch: target }) : invokeCommand("git_checkout", { root, branch: target }),
            );
            setRunning(false);
            if (stashed.ok && stashed.value.stashKept) showToast(translate("git.stashKept.toast"));
            if (!stashed.ok) onError({ raw: stashed.error, retry: () => void switchTo(target, remote) });
          })();
        },
      });
      return;
    }
    onError({ raw: answer.error, retry: () => void switchTo(target, remote) });
  };

  const choose = async (option: Option) => {
    if (option.kind === "create") {
      if (busy) return;
      const answer = await createBranch(root, option.name);
      if (answer.kind === "invalid") {
        setMessage(
          answer.reason === "exists" ? translate("git.branch.exists", { branch: answer.branch }) : translate("git.branch.invalid", { branch: answer.branch }),
        );
        return;
      }
      close(true);
      return;
    }
    if (option.kind === "createFrom") {
      setOpen(false);
      setCreating(true);
      return;
    }
    close(true);
    if (option.kind === "local") {
      if (!option.current) await switchTo(option.name, false);
      return;
    }
    const local = branches ? localCounterpart(branches, option.name) : null;
    await switchTo(local ?? option.name, local === null);
  };

  const optionElements = () => Array.from(list.current?.querySelectorAll<HTMLElement>("[role=option]") ?? []);
  const onSearchKey = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "ArrowDown") {
      event.preventDefault();
      optionElements()[0]?.focus();
    } else if (event.key === "Enter" && text.trim() !== "" && options.length > 0) {
      event.preventDefault();
      void choose(options[0]);
    }
  };
  const onListKey = (event: KeyboardEvent<HTMLDivElement>) => {
    const items = optionElements();
    const index = items.indexOf(document.activeElement as HTMLElement);
    if (event.key === "Escape") {
      event.preventDefault();
      event.stopPropagation();
      close(true);
      return;
    }
    if (event.key === "Tab") {
      setOpen(false);
      return;
    }
    if (index < 0 || items.length === 0) return;
    let next: number | null = null;
    if (event.key === "ArrowDown") next = (index + 1) % items.length;
    else if (event.key === "ArrowUp") {
      if (index === 0) {
        event.preventDefault();
        search.current?.focus();
        return;
      }
      next = index - 1;
    } else if (event.key === "Home") next = 0;
    else if (event.key === "End") next = items.length - 1;
    else if (event.key === "Enter" || event.key === " ") {
      event.preventDefault();
      items[index].click();
      return;
    }
    if (next !== null) {
      event.preventDefault();
      items[next].focus();
    }
  };

  const renderOption = (option: Option, index: number) => {
    const common = { role: "option", tabIndex: -1, "aria-selected": false, className: "git-option" } as const;
    if (option.kind === "create") {
      return (
        <button type="button" key="create" {...common} className="git-option git-option-create" onClick={() => void choose(option)}>
          {translate("git.branch.createNamed", { name: option.name })}
        </button>
      );
    }
    if (option.kind === "createFrom") {
      return (
        <button type="button" key="createFrom" {...common} className="git-option git-option-create" onClick={() => void choose(option)}>
          {translate("git.branch.createFrom", { branch: label })}
        </button>
      );
    }
    const detail = option.kind === "local" ? branches?.branchDetails.find((item) => item.name === option.name) : undefined;
    return (
      <button type="button" key={`${option.kind}:${option.name}:${index}`} {...common} data-branch={option.name} onClick={() => void choose(option)}>
        <span className="git-option-check" aria-label={option.kind === "local" && option.current ? translate("git.branch.currentMark") : undefined}>
          {option.kind === "local" && option.current ? "✓" : ""}
        </span>
        <span className="git-option-name font-mono" title={option.name}>{option.name}</span>
        {detail && (
          <span className="git-option-detail text-3 text-11.5">
            {detail.upstream ? (
              <span className="font-mono">{`↑${detail.ahead ?? 0} ↓${detail.behind ?? 0}`}</span>
            ) : (
              relativeCommitTime(detail.lastCommitDate, Date.now())
            )}
          </span>
        )}
      </button>
    );
  };

  const locals = options.filter((option) => option.kind === "local");
  const remotes = options.filter((option) => option.kind === "remote");
  const leading = options.filter((option) => option.kind === "create" || option.kind === "createFrom");

  return (
    <div className="git-branch-selector" ref={box}>
      <button
        type="button"
        ref={button}
        className="git-branch-button"
        data-testid="git-branch-selector"
        aria-haspopup="listbox"
        aria-expanded={open}
        aria-disabled={reason !== null || running || undefined}
        title={reason ?? translate("git.branch.selector.title")}
        onClick={() => {
          if (reason !== null || running) return;
          if (open) {
            setOpen(false);
            return;
          }
          setText("");
          setMessage(null);
          setCreating(false);
          setOpen(true);
        }}
      >
        {running ? <span aria-hidden="true" className="git-spinner" /> : <GitIcon name="branch" />}
        <span className={branches?.detached ? "font-mono git-branch-label" : "git-branch-label"}>{label}</span>
        {branches?.detached && <span className="git-tag text-11">{translate("git.branch.noBranch")}</span>}
        <span aria-hidden="true">▾</span>
      </button>
      {open && branches && (
        <div ref={popup} className="git-branch-popup bg-panel border-strong">
          <FieldBlock>
            <input
              ref={search}
              className="git-input"
              aria-label={translate("git.branch.search")}
              placeholder={translate("git.branch.search")}
              value={text}
              onChange={(event) => {
                setText(event.target.value);
                setMessage(null);
              }}
              onKeyDown={(event) => {
                if (event.key === "Escape") {
                  event.preventDefault();
                  close(true);
                  return;
                }
                onSearchKey(event);
              }}
            />
          </FieldBlock>
          {message && (
            <p className="git-reason text-danger-fg text-11.5" role="alert">
              {message}
            </p>
          )}
          <div ref={list} role="listbox" aria-label={translate("git.branch.list")} className="git-branch-list" onKeyDown={onListKey}>
            {leading.map(renderOption)}
            {locals.length > 0 && (
              <div role="group" aria-label={translate("git.branch.locals")}>
                <div className="git-group-label text-3 text-11">{translate("git.branch.locals")}</div>
                {locals.map(renderOption)}
              </div>
            )}
            {remotes.length > 0 && (
              <div role="group" aria-label={translate("git.branch.remotes")}>
                <div className="git-group-label text-3 text-11">{translate("git.branch.remotes")}</div>
                {remotes.map(renderOption)}
              </div>
            )}
            {locals.length + remotes.length === 0 && text.trim() !== "" && leading.length === 0 && (
              <p className="text-3 text-11.5">{translate("git.branch.none")}</p>
            )}
          </div>
        </div>
      )}
      {creating && branches && (
        <BranchCreateInput root={root} names={branches.branches} busy={busy} onClose={() => setCreating(false)} />
      )}
    </div>
  );
}
