// The editor's diff tab: the diff view of the tab's file in the open project, loaded on first use.
import { lazy, Suspense } from "react";
import { useUiState } from "../base/store";
import type { DiffTab } from "../workspace";
import type { DiffMode } from "./git_types";

const DiffView = lazy(() => import("./DiffView").then((module) => ({ default: module.DiffView })));

export function DiffTabView({ tab }: { tab: DiffTab }) {
  const root = useUiState((state) => state.project.current?.path ?? null);
  if (root === null) return null;
  const prefix = root.replace(/\/+$/, "") + "/";
  const path = tab.path.startsWith(prefix) ? tab.path.slice(prefix.length) : tab.path;
  return (
    <Suspense fallback={null}>
      <DiffView root={root} path={path} mode={tab.mode as DiffMode} hash={tab.hash} oldPath={tab.oldPath} />
    </Suspense>
  );
}
