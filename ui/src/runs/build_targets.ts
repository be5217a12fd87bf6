// The phases documents a project can build: each feature folder's PHASES.md, then the project's plan.
import type { TreeNode } from "../workspace";
import { PROJECT_PHASES_DOC } from "./run_form";
import { featureFolders } from "./feature_status";

export interface BuildTarget {
  doc: string;
  kind: "feature" | "project";
  slug?: string;
}

function hasProjectPlan(nodes: readonly TreeNode[]): boolean {
  const spec = nodes.find((node) => node.kind === "dir" && node.name === ".spec");
  const init = spec?.children?.find((node) => node.kind === "dir" && node.name === "init");
  return !!init?.children?.some((node) => node.kind === "file" && node.name === "project-phases.md");
}

export function buildTargets(nodes: readonly TreeNode[]): BuildTarget[] {
  const targets: BuildTarget[] = featureFolders(nodes)
    .filter((folder) => folder.hasPhases)
    .map((folder) => ({ doc: `.spec/features/${folder.slug}/PHASES.md`, kind: "feature", slug: folder.slug }));
  if (hasProjectPlan(nodes)) targets.push({ doc: PROJECT_PHASES_DOC, kind: "project" });
  return targets;
}

/** The document relative to the project: the project path and one "/" removed when it starts with them. */
export function relativeDoc(doc: string, project: string): string {
  return doc.startsWith(`${project}/`) ? doc.slice(project.length + 1) : doc;
}
