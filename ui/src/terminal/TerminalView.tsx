// One terminal tab's emulator over its backend terminal. The emulator opens once "Geist Mono"
// has loaded (its cells are measured in that font); output that arrives before is kept and
// written then. Keystrokes go to the terminal, size changes to its resize.
import { FitAddon } from "@xterm/addon-fit";
import { Terminal } from "@xterm/xterm";
import "@xterm/xterm/css/xterm.css";
import { useEffect, useRef, useState } from "react";
import { TERMINAL_VIEW_ATTRIBUTE } from "../base/popups";
import { translate } from "../base/translate";
import { OutputQueue } from "./output_queue";
import { usePty } from "./usePty";

export interface TerminalViewProps {
  cwd: string;
  cmd?: string;
  active: boolean;
  focusKey: number;
  onExit: (code: number) => void;
  onError: (message: string) => void;
}

const WRITE_BATCH = 1024 * 1024;
const FONT_FAMILY = '"Geist Mono", ui-monospace, SFMono-Regular, Menlo, Consolas, monospace';

interface Emulator {
  terminal: Terminal;
  fit: FitAddon;
}

/** Waits for the terminal font; a font that cannot load leaves the fallbacks. */
async function terminalFontReady(): Promise<void> {
  try {
    await document.fonts.load('13px "Geist Mono"');
  } catch {
    // The fallback fonts measure the cells then.
  }
}

export default function TerminalView({ cwd, cmd, active, focusKey, onExit, onError }: TerminalViewProps) {
  const container = useRef<HTMLDivElement>(null);
  const [emulator, setEmulator] = useState<Emulator | null>(null);
  const pending = useRef(new OutputQueue());
  const emulatorRef = useRef<Emulator | null>(null);

  // Output waits here while the emulator is not open yet or is still parsing the previous write;
  // what gathered meanwhile goes in as one write, so a fast stream is parsed in a few large
  // pieces rather than one per event. One write at a time keeps the emulator's own buffer, which
  // discards past its limit, nearly empty.
  const writing = useRef(false);
  const put = (text: string) => {
    pending.current.push(text);
    feed();
  };
  const feed = () => {
    const emulator = emulatorRef.current;
    if (!emulator || writing.current) return;
    const text = pending.current.take(WRITE_BATCH);
    if (text === null) return;
    writing.current = true;
    emulator.terminal.write(text, () => {
      writing.current = false;
      feed();
    });
  };

  const pty = usePty(cmd === undefined ? { cwd } : { cwd, cmd }, {
    onData: put,
    onExit: (code) => {
      put(`\r\n${translate("terminal.exited", { code })}\r\n`);
      onExit(code);
    },
    onError: (message) => {
      put(`\r\n${translate("terminal.openError", { message })}\r\n`);
      onError(message);
    },
  });
  const ptyRef = useRef(pty);
  ptyRef.current = pty;

  useEffect(() => {
    let disposed = false;
    let made: Emulator | null = null;
    const disposers: Array<{ dispose(): void }> = [];
    let observer: ResizeObserver | null = null;
    void terminalFontReady().then(() => {
      if (disposed) return;
      const terminal = new Terminal({
        cursorBlink: true,
        fontSize: 13,
        fontFamily: FONT_FAMILY,
        scrollback: 5000,
        theme: { background: "#0f1013", foreground: "#cccccc" },
      });
      const fit = new FitAddon();
      terminal.loadAddon(fit);
      terminal.open(container.current!);
      disposers.push(
        terminal.onData((data) => ptyRef.current.write(data)),
        terminal.onResize(({ cols, rows }) => ptyRef.current.resize(cols, rows)),
      );
      made = { terminal, fit };
      emulatorRef.current = made;
      feed();
      observer = new ResizeObserver(() => fitWhenSized(container.current, made));
      observer.observe(container.current!);
      setEmulator(made);
    });
    return () => {
      disposed = true;
      observer?.disconnect();
      for (const disposer of disposers) disposer.dispose();
      if (made) {
        made.fit.dispose();
        made.terminal.dispose();
      }
      emulatorRef.current = null;
      writing.current = false;
    };
  }, []);

  // Opened and shown: fit to the container and tell the terminal its size.
  const { opened, resize } = pty;
  useEffect(() => {
    if (!emulator || !opened || !active) return;
    if (fitWhenSized(container.current, emulator)) resize(emulator.terminal.cols, emulator.terminal.rows);
  }, [emulator, opened, active, resize]);

  useEffect(() => {
    if (emulator && active && focusKey > 0) emulator.terminal.focus();
  }, [emulator, active, focusKey]);

  return (
    <div
      ref={container}
      className="terminal-view"
      role="tabpanel"
      hidden={!active}
      {...{ [TERMINAL_VIEW_ATTRIBUTE]: "" }}
      data-pty-id={pty.id ?? undefined}
      data-pty-exit={pty.exitCode ?? undefined}
    />
  );
}

/** Fits the emulator when the container has a size; answers whether it did. */
function fitWhenSized(element: HTMLElement | null, emulator: Emulator | null): boolean {
  if (!element || !emulator || element.clientWidth <= 0 || element.clientHeight <= 0) return false;
  emulator.fit.fit();
  return true;
}
