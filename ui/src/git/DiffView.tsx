// A file's diff from the backend, side by side or unified, with "Reverter trecho {n}" for the
// change blocks in view of an unstaged file. The editors load on first use.
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { errorText, invokeCommand, listenOwnWindow, subscribeUntilTeardown } from "../base/adapter";
import { useUiState } from "../base/store";
import { translate } from "../base/translate";
import type { DiffEditors, VisibleChunk } from "./diff_editors";
import { revertHunk } from "./git_actions";
import { setGit } from "./git_slice";
import type { DiffMode, FileDiff } from "./git_types";
import { chunksToHunks } from "./hunks";
import { PathLabel } from "./PathLabel";

export interface DiffViewProps {
  root: string;
  path: string;
  mode: DiffMode;
  hash?: string;
  oldPath?: string;
  readOnly?: boolean;
  onLoaded?: (diff: FileDiff) => void;
}

type Load = { state: "loading" } | { state: "error"; message: string } | { state: "ready"; diff: FileDiff };

const EMPTY: FileDiff = { patch: "", before: "", after: "" };

function useFileDiff({ root, path, mode, hash, oldPath, onLoaded }: DiffViewProps): Load {
  const [load, setLoad] = useState<Load>({ state: "loading" });
  const [reloads, setReloads] = useState(0);
  const seq = useRef(0);
  const loaded = useRef(onLoaded);
  loaded.current = onLoaded;
  const change = useUiState((state) => state.git.worktreeChange);

  useEffect(() => {
    if (mode === "commit") return;
    return subscribeUntilTeardown(() => listenOwnWindow("fs://tree-changed", () => setReloads((count) => count + 1)));
  }, [mode]);
  useEffect(() => {
    if (change && change.path === path && (mode === "unstaged" || mode === "untracked")) setReloads((count) => count + 1);
  }, [change, path, mode]);

  useEffect(() => {
    seq.current += 1;
    const own = seq.current;
    const request =
      mode === "commit"
        ? invokeCommand<FileDiff | null>("git_commit_diff", { root, hash, path, ...(oldPath ? { old_path: oldPath } : {}) })
        : invokeCommand<FileDiff | null>("git_diff", { root, path, mode });
    request.then(
      (answer) => {
        if (own !== seq.current) return;
        const diff = answer ?? EMPTY;
        setLoad({ state: "ready", diff });
        loaded.current?.(diff);
      },
      (error: unknown) => own === seq.current && setLoad({ state: "error", message: errorText(error) }),
    );
  }, [root, path, mode, hash, oldPath, reloads]);
  return load;
}

type EditorsModule = typeof import("./diff_editors");
let editorsModule: EditorsModule | null = null;

const loadEditors = () => import("./diff_editors").then((module) => (editorsModule = module));

/** The change blocks in view of one loaded diff: blocks told for an earlier diff are never shown with a later one. */
interface VisibleBlocks {
  diff: FileDiff | null;
  chunks: VisibleChunk[];
}

function DiffEditorsHost({ diff, layout, onVisible }: { diff: FileDiff; layout: "side-by-side" | "unified"; onVisible: (visible: VisibleBlocks) => void }) {
  const host = useRef<HTMLDivElement>(null);
  const visible = useRef(onVisible);
  visible.current = onVisible;
  // Once their module is loaded, the editors mount before the browser paints: the first frame shows the diff.
  useLayoutEffect(() => {
    let editors: DiffEditors | null = null;
    let gone = false;
    const mount = ({ mountDiff }: EditorsModule) => {
      if (gone || !host.current) return;
      editors = mountDiff(host.current, diff.before, diff.after, diff.patch, layout, (chunks) => visible.current({ diff, chunks }));
    };
    if (editorsModule) mount(editorsModule);
    else void loadEditors().then(mount);
    return () => {
      gone = true;
      editors?.destroy();
    };
  }, [diff, layout]);
  return <div ref={host} className="git-diff-editors" data-layout={layout} />;
}

export function DiffView(props: DiffViewProps) {
  const { root, path, mode, readOnly = false } = props;
  const load = useFileDiff(props);
  const layout = useUiState((state) => state.git.diffLayout);
  const busy = useUiState((state) => state.git.operation !== null);
  const [shown, setShown] = useState<VisibleBlocks>({ diff: null, chunks: [] });
  const [reverting, setReverting] = useState(false);
  const [revertError, setRevertError] = useState<string | null>(null);
  const modeLabel = mode === "commit" ? translate("git.diff.mode.commit", { hash: (props.hash ?? "").slice(0, 7) }) : translate(`git.diff.mode.${mode}`);
  const canRevert = layout === "side-by-side" && mode === "unstaged" && !readOnly && load.state === "ready";
  const visible = load.state === "ready" && shown.diff === load.diff ? shown.chunks : [];

  const revert = async (item: VisibleChunk) => {
    if (load.state !== "ready" || reverting || busy) return;
    setReverting(true);
    setRevertError(null);
    const [hunk] = await chunksToHunks([item.chunk], load.diff.before, load.diff.after);
    const failure = await revertHunk(root, path, hunk);
    setReverting(false);
    if (failure !== null) setRevertError(failure);
  };

  return (
    <div className="git-diff-view" data-testid="git-diff-view" data-path={path} data-mode={mode}>
      <div className="git-diff-header">
        <PathLabel path={path} className="font-mono text-12" folderClassName="text-3" />
        <span className="text-3 text-11.5 git-diff-mode" title={modeLabel}>{modeLabel}</span>
        <span className="git-header-spacer" />
        <div role="radiogroup" aria-label={translate("git.diff.layout")} className="git-segmented">
          {(["side-by-side", "unified"] as const).map((value) => (
            <button key={value} type="button" role="radio" aria-checked={layout === value} onClick={() => setGit({ diffLayout: value })}>
              {translate(`git.diff.layout.${value}`)}
            </button>
          ))}
        </div>
      </div>
      {revertError !== null && (
        <p role="alert" className="git-reason text-danger-fg text-12 git-diff-error">
          {translate("git.error.withMessage", { message: revertError })}
        </p>
      )}
      {/* The bar stays while the diff has blocks, even with none in view, so the editors below keep their size. */}
      {canRevert && load.diff.patch !== "" && (
        <div className="git-revert-bar" aria-label={translate("git.diff.revertBar")}>
          {visible.map((item) => (
            <button
              key={item.n}
              type="button"
              className="git-chip-button text-11.5"
              data-chunk={item.n}
              aria-disabled={busy || reverting || undefined}
              onClick={() => void revert(item)}
            >
              {translate("git.diff.revert", { n: item.n })}
            </button>
          ))}
        </div>
      )}
      {load.state === "loading" && <p className="git-empty text-3 text-12">{translate("git.diff.loading")}</p>}
      {load.state === "error" && (
        <p role="alert" className="git-reason text-danger-fg text-12">
          {translate("git.error.withMessage", { message: load.message })}
        </p>
      )}
      {load.state === "ready" && <DiffEditorsHost diff={load.diff} layout={layout} onVisible={setShown} />}
    </div>
  );
}
