// How the interface's folders may import each other: the map of `ui/src/` (README.md tells more).
// Three floors: the ground (`base/`) knows no area; the areas build on the ground and on lower
// areas; the workbench (`workbench/`) composes the window and only the page's start imports it.
// `npm run depcheck` checks these rules; `make test` runs it beside the type check.

// The areas from the lowest to the highest: an area imports only areas listed before it, so two
// areas never import each other both ways. The lower area owns what both need (the history's
// records that runs and conversations write, the engine lists that settings and runs read); where
// a lower area needs something of a higher one, the workbench hands it in at start.
const AREAS = [
  "terminal",
  "engines",
  "workspace",
  "search",
  "history",
  "git",
  "worktrees",
  "runs",
  "conversations",
  "notifications",
  "trello",
  "dashboard",
  "settings",
  "home",
];

// Tests may put floors together to check how they work together (a flow through the window's
// center panel, the core client with an area's watches); the floor and area rules hold for the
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
    ...AREAS.slice(0, -1).map((name, index) => ({
      name: `${name}-imports-no-higher-area`,
      comment: `${name} builds on the ground and the areas before it in AREAS only.`,
      severity: "error",
      from: { path: area(name), pathNot: TESTS },
      to: { path: `^src/(${AREAS.slice(index + 1).join("|")})/` },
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
