// One backend terminal for a view: opened on mount and whenever its inputs change, its output
// and exit events followed, killed on unmount or reopen unless its process already ended.
// Writes and resizes go out only once both listeners are registered, so the output the
// backend holds until then reaches the view. Writes go out one at a time, in order: what is
// typed while one is on its way follows it as one write.
import { useCallback, useEffect, useRef, useState } from "react";
import { errorText, invokeCommand, listenOwnWindow } from "../base/adapter";

export interface PtyOptions {
  cwd: string;
  cmd?: string;
  cols?: number;
  rows?: number;
  envExtra?: Record<string, string>;
}

export interface PtyCallbacks {
  onData?: (data: string) => void;
  onExit?: (code: number) => void;
  onError?: (message: string) => void;
}

export interface Pty {
  id: number | null;
  opened: boolean;
  exitCode: number | null;
  error: string | null;
  write(data: string): void;
  resize(cols: number, rows: number): void;
  kill(): void;
}

interface Live {
  id: number | null;
  /** Both listeners are registered: writes and resizes may go out. */
  listening: boolean;
  exited: boolean;
  /** Typed text waiting for the write on its way. */
  queued: string;
  writing: boolean;
}

function newLive(): Live {
  return { id: null, listening: false, exited: false, queued: "", writing: false };
}

/** Sends the queued text as one write once the previous write has answered. */
function flushWrites(live: Live): void {
  if (live.writing || live.queued === "" || live.id === null || live.exited) return;
  const data = live.queued;
  live.queued = "";
  live.writing = true;
  invokeCommand("pty_write", { id: live.id, data })
    .catch(() => undefined)
    .then(() => {
      live.writing = false;
      flushWrites(live);
    });
}

export function usePty(options: PtyOptions, callbacks: PtyCallbacks): Pty {
  const [id, setId] = useState<number | null>(null);
  const [opened, setOpened] = useState(false);
  const [exitCode, setExitCode] = useState<number | null>(null);
  const [error, setError] = useState<string | null>(null);
  const live = useRef<Live>(newLive());
  const handlers = useRef(callbacks);
  handlers.current = callbacks;
  const envText = JSON.stringify(options.envExtra ?? {});
  const { cwd, cmd, cols, rows } = options;

  useEffect(() => {
    const mine = newLive();
    live.current = mine;
    let active = true;
    const removers: Array<() => void> = [];
    setId(null);
    setOpened(false);
    setExitCode(null);
    setError(null);

    const open = async () => {
      const args: Record<string, unknown> = { cwd, envExtra: JSON.parse(envText), cols: cols ?? 80, rows: rows ?? 24 };
      if (cmd !== undefined) args.cmd = cmd;
      const answer = await invokeCommand<unknown>("pty_open", { options: args });
      if (typeof answer !== "number") throw errorText(answer);
      if (!active) {
        invokeCommand("pty_kill", { id: answer }).catch(() => undefined);
        return;
      }
      mine.id = answer;
      setId(answer);
      const onData = await listenOwnWindow<string>(`pty://data/${answer}`, (data) => {
        if (active) handlers.current.onData?.(data);
      });
      removers.push(onData);
      const onExit = await listenOwnWindow<{ code?: unknown }>(`pty://exit/${answer}`, (payload) => {
        if (!active) return;
        const code = typeof payload?.code === "number" ? payload.code : -1;
        mine.exited = true;
        setExitCode(code);
        handlers.current.onExit?.(code);
      });
      removers.push(onExit);
      if (!active) {
        for (const remove of removers.splice(0)) remove();
        return;
      }
      mine.listening = true;
      setOpened(true);
    };

    open().catch((failure) => {
      if (!active) return;
      const message = errorText(failure);
      setError(message);
      handlers.current.onError?.(message);
    });

    return () => {
      active = false;
      for (const remove of removers.splice(0)) remove();
      if (mine.id !== null && !mine.exited) invokeCommand("pty_kill", { id: mine.id }).catch(() => undefined);
    };
  }, [cwd, cmd, cols, rows, envText]);

  const write = useCallback((data: string) => {
    const current = live.current;
    if (current.id === null || !current.listening || current.exited) return;
    current.queued += data;
    flushWrites(current);
  }, []);

  const resize = useCallback((newCols: number, newRows: number) => {
    const current = live.current;
    if (current.id === null || !current.listening || current.exited || !(newCols > 0) || !(newRows > 0)) return;
    invokeCommand("pty_resize", { id: current.id, cols: Math.floor(newCols), rows: Math.floor(newRows) }).catch(() => undefined);
  }, []);

  const kill = useCallback(() => {
    const current = live.current;
    if (current.id === null || current.exited) return;
    invokeCommand("pty_kill", { id: current.id }).catch(() => undefined);
  }, []);

  return { id, opened, exitCode, error, write, resize, kill };
}
