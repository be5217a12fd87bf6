import { beforeEach, expect, it } from "vitest";
import { uiStore } from "../base/store";
import { coreHost, PROJECT } from "../test/core_events";
import { loadWorktrees } from "./worktree_loads";
import { record } from "./worktree_record_fixture";

const before = [record({ id: "w1", status: "concluida" })];
const after = [record({ id: "w1", status: "orfa" })];

beforeEach(() => {
  uiStore.reset();
  uiStore.setSlice("project", { current: { path: PROJECT, hasGit: true } as never });
});

it.each([
  { name: "the older answer comes last", order: [1, 0] },
  { name: "the answers come in order", order: [0, 1] },
])("overlapping loads leave the newest answer in the list: $name", async ({ order }) => {
  const pending = coreHost().defer("worktree_list");
  const loads = [loadWorktrees(PROJECT), loadWorktrees(PROJECT)];
  const answers = [before, after];
  for (const index of order) {
    pending[index].resolve(answers[index]);
    await loads[index];
  }
  expect(await loads[0]).toEqual(before);
  expect(uiStore.getState().worktrees).toMatchObject({ items: after, loading: false });
});

it("an older load that fails after a newer one answered keeps the newer list without an error", async () => {
  const pending = coreHost().defer("worktree_list");
  const loads = [loadWorktrees(PROJECT), loadWorktrees(PROJECT)];
  pending[1].resolve(after);
  await loads[1];
  pending[0].reject("git quebrou");
  await loads[0];
  expect(uiStore.getState().worktrees).toMatchObject({ items: after, error: null, loading: false });
});
