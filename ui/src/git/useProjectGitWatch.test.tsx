import { act, render } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import { FakeShell, settle } from "../test/fake_shell";
import { uiStore } from "../base/store";
import { watchGitState } from "./git_watch";
import { useProjectGitWatch } from "./useProjectGitWatch";

const EMPTY_STATUS = { staged: [], unstaged: [], untracked: [], conflicts: [] };

function Holder() {
  useProjectGitWatch();
  return null;
}

function repository() {
  return new FakeShell()
    .install()
    .answer("git_status", { ...EMPTY_STATUS, untracked: ["novo.txt"] })
    .answer("git_log", [])
    .answer("git_branches", null)
    .answer("project_watch", null)
    .answer("project_unwatch", null);
}

const setProject = (path: string, hasGit: boolean) => act(() => uiStore.setSlice("project", { current: { path, hasGit } }));

describe("useProjectGitWatch", () => {
  beforeEach(() => uiStore.reset());

  it("watches the current project while it has git; the git tab joins that watch without a second refresh", async () => {
    const fake = repository();
    uiStore.setSlice("project", { current: { path: "/a", hasGit: true } });
    const view = render(<Holder />);
    await act(() => settle(20));
    expect(fake.callsOf("project_watch").map((call) => call.args)).toEqual([{ root: "/a" }]);
    expect(fake.callsOf("git_status")).toHaveLength(1);
    expect(uiStore.getState().git.status?.untracked).toEqual(["novo.txt"]);

    const leaveTab = watchGitState("/a");
    await act(() => settle(20));
    expect(fake.callsOf("git_status")).toHaveLength(1);
    expect(fake.listenerCount("fs://tree-changed")).toBe(1);
    leaveTab();
    expect(fake.callsOf("project_unwatch")).toHaveLength(0);

    setProject("/b", false);
    await act(() => settle(20));
    expect(fake.callsOf("project_unwatch").map((call) => call.args)).toEqual([{ root: "/a" }]);
    expect(fake.listenerCount("fs://tree-changed")).toBe(0);

    setProject("/c", true);
    await act(() => settle(20));
    expect(fake.callsOf("project_watch").map((call) => call.args)).toEqual([{ root: "/a" }, { root: "/c" }]);
    view.unmount();
    expect(fake.callsOf("project_unwatch").map((call) => call.args)).toEqual([{ root: "/a" }, { root: "/c" }]);
  });
});
