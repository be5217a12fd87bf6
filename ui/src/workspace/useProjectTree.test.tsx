import { describe, expect, it } from "vitest";
import { act, renderHook } from "@testing-library/react";
import { FakeShell, settle } from "../test/fake_shell";
import { useProjectTree } from "./useProjectTree";

const node = (path: string) => ({ name: path, path, kind: "file" as const });

function host() {
  const fake = new FakeShell().install();
  fake.answer("project_watch", null).answer("project_unwatch", null);
  const loads = fake.defer("fs_tree");
  return { fake, loads };
}

describe("useProjectTree", () => {
  it("a burst of tree changes during a load causes one more load after it", async () => {
    const { fake, loads } = host();
    const { result } = renderHook(() => useProjectTree("/p"));
    await act(() => settle());
    expect(loads).toHaveLength(1);
    act(() => {
      for (let change = 0; change < 5; change += 1) fake.emit("main", "fs://tree-changed", { root: "/p" });
    });
    expect(loads).toHaveLength(1);
    await act(async () => {
      loads[0].resolve([node("/p/a")]);
      await settle();
    });
    expect(result.current.nodes).toEqual([node("/p/a")]);
    expect(loads).toHaveLength(2);
    await act(async () => {
      loads[1].resolve([node("/p/b")]);
      await settle();
    });
    expect(result.current).toMatchObject({ nodes: [node("/p/b")], generation: 2, error: null });
    expect(loads).toHaveLength(2);
    expect(fake.callsOf("project_watch")).toHaveLength(1);
  });

  it("an answer for a root that changed meanwhile is dropped; leaving releases the watch", async () => {
    const { fake, loads } = host();
    const { result, rerender, unmount } = renderHook(({ root }) => useProjectTree(root), { initialProps: { root: "/a" } });
    await act(() => settle());
    rerender({ root: "/b" });
    await act(async () => {
      loads[0].resolve([node("/a/x")]);
      await settle();
    });
    expect(result.current.nodes).toBeNull();
    await act(async () => {
      loads[1].reject("não foi possível listar `/b`: sem permissão");
      await settle();
    });
    expect(result.current).toMatchObject({ nodes: null, error: "não foi possível listar `/b`: sem permissão" });
    unmount();
    expect(fake.callsOf("project_unwatch").map((call) => call.args)).toEqual([{ root: "/a" }, { root: "/b" }]);
  });
});
