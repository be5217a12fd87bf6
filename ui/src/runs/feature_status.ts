// The Home's reading of the project: each planned feature's state and the one next step.
import type { TreeNode } from "../workspace";

export type FeatureStatus = "building" | "done" | "planReady" | "planning";
export type FeatureAction = "follow" | "review" | "build" | "continue";

export interface Feature {
  slug: string;
  hasPhases: boolean;
  status: FeatureStatus;
  action: FeatureAction;
}

export interface HistoryRun {
  status?: unknown;
  startedAt?: unknown;
  input?: unknown;
}

export const ACTION_OF: Readonly<Record<FeatureStatus, FeatureAction>> = {
  building: "follow",
  done: "review",
  planReady: "build",
  planning: "continue",
};

export function featureDoc(slug: string): string {
  return `.spec/features/${slug}/PHASES.md`;
}

const normalise = (path: string) => path.replace(/\\/g, "/").replace(/^\.\//, "");

/** Whether a run's input document is the feature's phases document (also as the end of a longer path). */
export function inputRefersTo(input: unknown, slug: string): boolean {
  if (typeof input !== "string") return false;
  const path = normalise(input);
  const doc = featureDoc(slug);
  return path === doc || path.endsWith(`/${doc}`);
}

/** The feature folders of the tree (directly under .spec/features) and whether each holds PHASES.md. */
export function featureFolders(nodes: readonly TreeNode[]): { slug: string; hasPhases: boolean }[] {
  const spec = nodes.find((node) => node.kind === "dir" && node.name === ".spec");
  const features = spec?.children?.find((node) => node.kind === "dir" && node.name === "features");
  return (features?.children ?? [])
    .filter((node) => node.kind === "dir")
    .map((node) => ({ slug: node.name, hasPhases: !!node.children?.some((child) => child.kind === "file" && child.name === "PHASES.md") }))
    .sort((a, b) => a.slug.localeCompare(b.slug));
}

/** The most recently started run of a list, or null. */
export function latestRun<T extends HistoryRun>(runs: readonly T[]): T | null {
  let latest: T | null = null;
  for (const run of runs) {
    if (typeof run.startedAt !== "number") continue;
    if (!latest || run.startedAt > (latest.startedAt as number)) latest = run;
  }
  return latest;
}

/** A feature's state: being built, still being planned, built by its latest run, or ready to build. */
export function featureStatusOf(slug: string, hasPhases: boolean, activeInput: string | null, runs: readonly HistoryRun[]): FeatureStatus {
  if (activeInput !== null && inputRefersTo(activeInput, slug)) return "building";
  if (!hasPhases) return "planning";
  const latest = latestRun(runs.filter((run) => inputRefersTo(run.input, slug)));
  return latest?.status === "finished" ? "done" : "planReady";
}

export type NextStepKind = "needsYou" | "running" | "failed" | "planReady" | "changes" | "staleBase" | "noBase" | "neutral";

export interface NextStepInput {
  needsYou: boolean;
  runActive: boolean;
  runs: readonly HistoryRun[];
  features: readonly Feature[];
  changeCount: number;
  initSteps: readonly { status?: unknown }[];
}

/** The one thing to do next, the first rule that holds. */
export function nextStepOf(input: NextStepInput): { kind: NextStepKind; slug?: string } {
  if (input.needsYou) return { kind: "needsYou" };
  if (input.runActive) return { kind: "running" };
  if (latestRun(input.runs)?.status === "failed") return { kind: "failed" };
  const ready = input.features.find((feature) => feature.status === "planReady");
  if (ready) return { kind: "planReady", slug: ready.slug };
  if (input.changeCount > 0) return { kind: "changes" };
  if (input.initSteps.some((step) => step.status === "stale")) return { kind: "staleBase" };
  if (input.initSteps.some((step) => step.status === "ausente")) return { kind: "noBase" };
  return { kind: "neutral" };
}
