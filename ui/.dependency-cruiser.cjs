// How the interface's folders may import each other: the map of `ui/src/` (README.md tells more).
// Three floors: the ground (`base/`) knows no area; the areas build on the ground and on lower
// areas; the workbench (`workbench/`) composes the window and only the page's start imports it.
// `npm run depcheck` checks these rules; `make test` runs it beside the type check.

const AREAS = [
  "conversations", "runs", "history", "git", "worktrees", "workspace", "search",
  "terminal", "engines", "settings", "notifications", "trello", "dashboard", "home",
];

// Pairs of areas that import each other one way only: the first may use the second, never the
// reverse. The lower area owns what both need (the history's records, the runs' state, the
// worktrees' rules, ...); a piece the lower one would want from above moves down or is handed in
// (git's questions for the assistant, answered by a conversation). Every pair of areas that import
// each other today is listed, so this is the map: from the lowest (history, workspace, terminal)
// up to the screens that gather the others (home, settings).
const ONE_WAY = [
  ["engines", "terminal"],
  ["git", "history"],
  ["git", "workspace"],
  ["worktrees", "git"],
  ["runs", "engines"],
  ["runs", "history"],
  ["runs", "workspace"],
  ["runs", "worktrees"],
  ["conversations", "engines"],
  ["conversations", "git"],
  ["conversations", "history"],
  ["conversations", "runs"],
  ["conversations", "workspace"],
  ["conversations", "worktrees"],
  ["notifications", "conversations"],
  ["trello", "conversations"],
  ["trello", "notifications"],
  ["trello", "runs"],
  ["dashboard", "history"],
  ["dashboard", "runs"],
  ["dashboard", "trello"],
  ["dashboard", "workspace"],
  ["home", "conversations"],
  ["home", "git"],
  ["home", "history"],
  ["home", "runs"],
  ["home", "trello"],
  ["home", "workspace"],
  ["search", "workspace"],
  ["settings", "dashboard"],
  ["settings", "engines"],
  ["settings", "notifications"],
  ["settings", "trello"],
];

// An area shows the others what they may use in its entry file, `index.ts`, and they import it
// from there. The exceptions are panels and actions that load on first use: an entry file that
// named them would pull them into the page's entry chunk, so their users import them directly.
const LOADED_ON_FIRST_USE = [
  "dashboard/BudgetSettingsSection", "notifications/NotificationsSection",
  "git/CommitHistory", "git/DiffView", "git/StatusTree", "git/panel_layout",
  "runs/RunLogView", "runs/run_actions",
  "trello/TrelloBoardView", "trello/TrelloSettingsSection", "trello/flow_labels",
  "workspace/FileIcon",
];

// Tests may put floors together to check how they work together (a flow through the window's
// center panel, the core client with an area's watches); the floor and pair rules hold for the
// code the window runs. Circles are forbidden everywhere.
const TESTS = "\\.test\\.tsx?$";

const area = (name) => `^src/${name}/`;
const anyArea = `^src/(${AREAS.join("|")})/`;

module.exports = {
  forbidden: [
    {
      name: "no-circular",
      comment: "No module reaches itself through its imports: a circle hides which piece depends on which.",
      severity: "error",
      from: { path: "^src/" },
      to: { circular: true },
    },
    {
      name: "ground-knows-no-area",
      comment: "The ground (bridge, store, translator, theme, controls, dialogs, core client) imports no area and not the workbench; areas register with it instead.",
      severity: "error",
      from: { path: "^src/base/", pathNot: TESTS },
      to: { path: [anyArea, "^src/workbench/"] },
    },
    {
      name: "only-the-start-imports-the-workbench",
      comment: "The workbench composes the window: only the page's start (and the test setup, which installs what the page installs) imports it.",
      severity: "error",
      from: { path: "^src/", pathNot: ["^src/workbench/", "^src/main\\.tsx$", "^src/test/setup\\.ts$", TESTS] },
      to: { path: "^src/workbench/" },
    },
    {
      name: "areas-meet-through-their-entry-files",
      comment: "An area reaches another through its index.ts, except for what loads on first use.",
      severity: "error",
      from: { path: `^src/(${AREAS.join("|")})/`, pathNot: TESTS },
      to: {
        path: anyArea,
        pathNot: ["^src/$1/", "^src/[^/]+/index\\.ts$", ...LOADED_ON_FIRST_USE.map((module) => `^src/${module}\\.tsx?$`)],
      },
    },
    ...ONE_WAY.map(([upper, lower]) => ({
      name: `${lower}-does-not-import-${upper}`,
      comment: `${upper} uses ${lower}, so ${lower} never uses ${upper}.`,
      severity: "error",
      from: { path: area(lower), pathNot: TESTS },
      to: { path: area(upper) },
    })),
  ],
  options: {
    doNotFollow: { path: "node_modules" },
    // Type-only imports count: they tie the folders together as much as the others.
    tsPreCompilationDeps: true,
    tsConfig: { fileName: "tsconfig.json" },
    enhancedResolveOptions: { extensions: [".ts", ".tsx", ".js"] },
  },
};
