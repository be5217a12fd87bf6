// The project button of the top bar and its menu of recent projects.
import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { openProject } from "../project_flow";
import { usePopupPlacement } from "../../base/controls/usePopupPlacement";
import { useUiState } from "../../base/store";
import { translate } from "../../base/translate";
import { pathName } from "./path_name";

interface Branches {
  current: string | null;
  detached?: boolean;
}

/** How many characters of the project's name the button keeps when the top bar is short. */
const NAME_KEPT = 8;

/** The name's first characters, which always show, and the rest, which gives way to an ellipsis. */
function nameParts(name: string): [string, string] {
  const characters = Array.from(name);
  return [characters.slice(0, NAME_KEPT).join(""), characters.slice(NAME_KEPT).join("")];
}

function branchLabel(branches: unknown): string | null {
  const info = branches as Branches | null;
  if (!info || typeof info !== "object") return null;
  if (info.detached || info.current === null) return translate("git.branch.detached");
  return typeof info.current === "string" ? info.current : null;
}

/** Arrow keys move and wrap, Home and End jump, Escape closes and gives the focus back. */
function moveInMenu(event: KeyboardEvent<HTMLElement>, items: HTMLElement[], close: () => void): void {
  const index = items.indexOf(document.activeElement as HTMLElement);
  const go = (next: number) => {
    event.preventDefault();
    items[(next + items.length) % items.length]?.focus();
  };
  if (event.key === "ArrowDown") go(index + 1);
  else if (event.key === "ArrowUp") go(index - 1);
  else if (event.key === "Home") go(0);
  else if (event.key === "End") go(items.length - 1);
  else if (event.key === "Escape") {
    event.preventDefault();
    event.stopPropagation();
    close();
  }
}

export function ProjectSwitcher() {
  const current = useUiState((state) => state.project.current);
  const recent = useUiState((state) => state.project.recent);
  const branches = useUiState((state) => state.git.branches);
  const [open, setOpen] = useState(false);
  const root = useRef<HTMLDivElement>(null);
  const button = useRef<HTMLButtonElement>(null);
  const menu = useRef<HTMLDivElement>(null);
  usePopupPlacement(menu, open, { anchor: button });

  const items = () => Array.from(menu.current?.querySelectorAll<HTMLElement>('[role="menuitem"]') ?? []);
  const close = (giveFocusBack: boolean) => {
    setOpen(false);
    if (giveFocusBack) button.current?.focus();
  };

  useEffect(() => {
    if (!open) return;
    items()[0]?.focus();
    const onPointerDown = (event: PointerEvent) => {
      if (!root.current?.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener("pointerdown", onPointerDown);
    return () => document.removeEventListener("pointerdown", onPointerDown);
  }, [open]);

  const name = current ? pathName(current.path) : null;
  const [nameKept, nameRest] = nameParts(name ?? translate("topbar.project.none"));
  const branch = current?.hasGit ? branchLabel(branches) : null;
  const choose = (path: string) => {
    close(true);
    if (path !== current?.path) void openProject(path);
  };

  return (
    <div
      className="project-switcher"
      ref={root}
      data-topbar="project"
      onKeyDown={open ? (event) => moveInMenu(event, items(), () => close(true)) : undefined}
    >
      <button
        ref={button}
        type="button"
        className="topbar-button project-button"
        data-testid="nav-project"
        aria-label={name ? translate("topbar.project.button", { name }) : translate("topbar.project.buttonNone")}
        title={current ? current.path : translate("project.none.hint")}
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => setOpen((was) => !was)}
      >
        <svg width="14" height="14" viewBox="0 0 14 14" aria-hidden="true">
          <path d="M1.5 3.5h4l1.5 1.5h5.5v6.5h-11z" fill="none" stroke="currentColor" strokeWidth="1.2" />
        </svg>
        <span className="project-name text-strong">{nameKept}</span>
        {nameRest && <span className="project-name-rest text-strong">{nameRest}</span>}
        {branch && (
          <span
            className="project-branch font-mono text-11.5 text-3"
            data-testid="topbar-branch"
            title={translate("topbar.project.branch", { branch })}
          >
            {branch}
          </span>
        )}
        <svg width="10" height="10" viewBox="0 0 10 10" aria-hidden="true">
          <path d="M2 4l3 3 3-3" fill="none" stroke="currentColor" strokeWidth="1.3" />
        </svg>
      </button>
      {open && (
        <div
          ref={menu}
          className="project-menu bg-card border rounded-card"
          role="menu"
          aria-label={translate("topbar.project.menu")}
        >
          {recent.length === 0 ? (
            <p className="project-menu-empty text-3">{translate("topbar.project.empty")}</p>
          ) : (
            recent.map((path) => (
              <button
                key={path}
                type="button"
                role="menuitem"
                tabIndex={-1}
                className="project-menu-item"
                data-path={path}
                aria-current={path === current?.path ? "true" : undefined}
                onClick={() => choose(path)}
              >
                <span className="text-strong">{pathName(path)}</span>
                <span className="text-11.5 text-3">{path}</span>
              </button>
            ))
          )}
        </div>
      )}
    </div>
  );
}
