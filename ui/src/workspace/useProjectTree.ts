// The shared loader of a project's file tree: loads on first use and on each tree change, with
// at most one extra load after the running one for a burst of changes; answers that arrive after
// the root changed, or older than the last one applied, are dropped.
import { useCallback, useEffect, useRef, useState } from "react";
import { errorText, invokeCommand, listenOwnWindow, subscribeUntilTeardown } from "../base/adapter";
import { acquireProjectWatch } from "./project_watch";
import type { TreeNode } from "./tree_node";

export interface ProjectTree {
  nodes: TreeNode[] | null;
  error: string | null;
  generation: number;
  reload: () => void;
}

interface TreeState {
  nodes: TreeNode[] | null;
  error: string | null;
  generation: number;
}

const EMPTY: TreeState = { nodes: null, error: null, generation: 0 };

export function useProjectTree(root: string | null): ProjectTree {
  const [state, setState] = useState<TreeState>(EMPTY);
  const counters = useRef({ epoch: 0, sequence: 0, applied: 0, inFlight: 0, again: false });

  const load = useCallback(() => {
    if (!root) return;
    const c = counters.current;
    const epoch = c.epoch;
    const sequence = ++c.sequence;
    c.inFlight += 1;
    const settle = () => {
      if (c.epoch !== epoch) return;
      c.inFlight -= 1;
      if (c.inFlight === 0 && c.again) {
        c.again = false;
        load();
      }
    };
    invokeCommand<TreeNode[] | null>("fs_tree", { root }).then(
      (nodes) => {
        if (c.epoch === epoch && sequence > c.applied) {
          c.applied = sequence;
          setState((previous) => ({ nodes: nodes ?? [], error: null, generation: previous.generation + 1 }));
        }
        settle();
      },
      (error) => {
        if (c.epoch === epoch && sequence > c.applied) {
          setState((previous) => ({ ...previous, error: errorText(error) }));
        }
        settle();
      },
    );
  }, [root]);

  useEffect(() => {
    const c = counters.current;
    c.epoch += 1;
    c.inFlight = 0;
    c.again = false;
    setState(EMPTY);
    if (!root) return;
    load();
    const release = acquireProjectWatch(root);
    const stop = subscribeUntilTeardown(() =>
      listenOwnWindow("fs://tree-changed", () => {
        if (c.inFlight > 0) c.again = true;
        else load();
      }),
    );
    return () => {
      c.epoch += 1;
      release();
      stop();
    };
  }, [root, load]);

  return { ...state, reload: load };
}
