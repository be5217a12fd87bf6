// The activity feed of a growing log, extended from the lines added since the last render only.
import { useRef } from "react";
import { extendFeed } from "./activity_feed";
import { logLineOf } from "./run_log_lines";

export function useActivityFeed(log: readonly unknown[]): string[] {
  const memo = useRef<{ last: unknown; feed: string[]; log: readonly unknown[] | null }>({ last: undefined, feed: [], log: null });
  if (memo.current.log !== log) {
    const at = memo.current.last === undefined ? -1 : log.lastIndexOf(memo.current.last);
    const start = at >= 0 ? at + 1 : 0;
    const base = at >= 0 ? memo.current.feed : [];
    const added = log.slice(start).map((event) => logLineOf(event).text);
    memo.current = { last: log[log.length - 1], feed: extendFeed(base, added), log };
  }
  return memo.current.feed;
}
