import { describe, expect, it } from "vitest";
import { act, renderHook } from "@testing-library/react";
import { FakeShell, settle } from "../test/fake_shell";
import { usePty } from "./usePty";

describe("usePty", () => {
  it("a view gone while the terminal opens kills the new terminal and listens to nothing", async () => {
    const fake = new FakeShell().install();
    fake.answer("pty_kill", null);
    const opens = fake.defer("pty_open");
    const { unmount } = renderHook(() => usePty({ cwd: "/p" }, {}));
    expect(fake.callsOf("pty_open")[0].args).toEqual({ options: { cwd: "/p", envExtra: {}, cols: 80, rows: 24 } });
    unmount();
    await act(async () => {
      opens[0].resolve(7);
      await settle();
    });
    expect(fake.callsOf("pty_kill").map((call) => call.args)).toEqual([{ id: 7 }]);
    expect(fake.listenerCount("pty://data/7")).toBe(0);
  });

  it("writes and resizes wait for both listeners; the exit stops them and the unmount kills nothing more", async () => {
    const fake = new FakeShell().install().holdListens();
    fake.answer("pty_open", 3).answer("pty_write", null).answer("pty_resize", null).answer("pty_kill", null);
    const exits: number[] = [];
    const data: string[] = [];
    const { result, unmount } = renderHook(() => usePty({ cwd: "/p", cmd: "ls" }, { onData: (text) => data.push(text), onExit: (code) => exits.push(code) }));
    await act(() => settle());
    act(() => result.current.write("early"));
    act(() => result.current.resize(100, 30));
    expect(fake.callsOf("pty_write")).toHaveLength(0);
    await act(async () => {
      fake.completeListens();
      await settle();
      await settle();
      fake.completeListens();
      await settle();
    });
    expect(result.current.opened).toBe(true);
    act(() => fake.emit("main", "pty://data/3", "olá"));
    act(() => result.current.write("ls\r"));
    act(() => result.current.resize(0, 30));
    act(() => result.current.resize(100.7, 30.2));
    expect(fake.callsOf("pty_write").map((call) => call.args)).toEqual([{ id: 3, data: "ls\r" }]);
    expect(fake.callsOf("pty_resize").map((call) => call.args)).toEqual([{ id: 3, cols: 100, rows: 30 }]);
    act(() => fake.emit("main", "pty://exit/3", { code: 2 }));
    expect([data, exits, result.current.exitCode]).toEqual([["olá"], [2], 2]);
    act(() => result.current.write("x"));
    unmount();
    expect(fake.callsOf("pty_write")).toHaveLength(1);
    expect(fake.callsOf("pty_kill")).toHaveLength(0);
  });

  it("keys typed while a write is on its way follow it in order, as one write", async () => {
    const fake = new FakeShell().install();
    fake.answer("pty_open", 5);
    const writes = fake.defer("pty_write");
    const { result } = renderHook(() => usePty({ cwd: "/p" }, {}));
    await act(() => settle());
    act(() => {
      for (const key of ["e", "c", "h", "o"]) result.current.write(key);
    });
    expect(fake.callsOf("pty_write").map((call) => call.args)).toEqual([{ id: 5, data: "e" }]);
    await act(async () => {
      writes[0].reject("ocupado");
      await settle();
    });
    expect(fake.callsOf("pty_write").map((call) => (call.args as { data: string }).data)).toEqual(["e", "cho"]);
  });

  it("an answer that is not an id is an error", async () => {
    const fake = new FakeShell().install();
    fake.answer("pty_open", "sem shell");
    const errors: string[] = [];
    const { result } = renderHook(() => usePty({ cwd: "/p" }, { onError: (message) => errors.push(message) }));
    await act(() => settle());
    expect([result.current.error, errors]).toEqual(["sem shell", ["sem shell"]]);
  });
});
