// The chips under the Home's project name: branch, sync with the upstream, pending changes and
// planned features, each only when it has something to say.
import type { BranchesInfo } from "../git";
import { translate } from "../base/translate";

export type ChipKind = "branch" | "sync" | "pending" | "features";

export interface ProjectChip {
  kind: ChipKind;
  text: string;
  mono: boolean;
  warning: boolean;
}

export interface ChipInput {
  branches: Pick<BranchesInfo, "current" | "detached" | "upstream" | "ahead" | "behind"> | null;
  pending: number;
  features: number;
}

function branchText(branches: NonNullable<ChipInput["branches"]>): { text: string; mono: boolean } {
  if (branches.detached || branches.current === null) return { text: translate("project.header.detached"), mono: false };
  return { text: branches.current, mono: true };
}

function syncText(branches: NonNullable<ChipInput["branches"]>): { text: string; mono: boolean } {
  if (branches.upstream === null) return { text: translate("project.header.noUpstream"), mono: false };
  const ahead = branches.ahead ?? 0;
  const behind = branches.behind ?? 0;
  if (ahead === 0 && behind === 0) return { text: translate("project.header.synced"), mono: false };
  return { text: translate("project.header.aheadBehind", { ahead, behind }), mono: true };
}

/** The chips in display order; the git ones only once the branch information is known. */
export function projectChips({ branches, pending, features }: ChipInput): ProjectChip[] {
  const chips: ProjectChip[] = [];
  if (branches) {
    chips.push({ kind: "branch", ...branchText(branches), warning: false });
    if ("upstream" in branches) chips.push({ kind: "sync", ...syncText(branches), warning: false });
  }
  if (pending > 0) {
    const text = pending === 1 ? translate("project.header.pending.one") : translate("project.header.pending", { n: pending });
    chips.push({ kind: "pending", text, mono: false, warning: true });
  }
  if (features > 0) {
    const text = features === 1 ? translate("project.header.features.one") : translate("project.header.features", { n: features });
    chips.push({ kind: "features", text, mono: false, warning: false });
  }
  return chips;
}
