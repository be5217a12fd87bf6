// How far this app has built a phases document: the highest phase done by any recorded run of it.

type Row = Record<string, unknown>;

function normalised(path: string): string {
  return path.replace(/\\/g, "/").replace(/^(\.\/)+/, "");
}

/** Whether a run's `input` names the document: equal, or one is the other under some folder. */
export function namesDocument(input: string, doc: string): boolean {
  const a = normalised(input);
  const b = normalised(doc);
  if (a === "" || b === "") return false;
  return a === b || a.endsWith(`/${b}`) || b.endsWith(`/${a}`);
}

/** The highest phase number done among the runs of the document, capped at its total. */
export function targetDone(doc: string, total: number, historyRuns: readonly Row[], datasetPhases: readonly Row[]): number {
  const ids = new Set(historyRuns.filter((run) => typeof run.input === "string" && namesDocument(run.input, doc)).map((run) => run.id));
  let done = 0;
  for (const phase of datasetPhases) {
    if (phase.status === "done" && ids.has(phase.runRowId) && typeof phase.num === "number" && phase.num > done) done = phase.num;
  }
  return Math.min(done, total);
}
