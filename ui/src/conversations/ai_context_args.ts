// The options of an AI-guide update and the command line they stand for.
import { translate } from "../base/translate";

export const AI_CONTEXT_IDS = [
  "AGENTS",
  "CLAUDE",
  "project_overview",
  "architecture",
  "tech_stack",
  "coding_guidelines",
  "domain_rules",
  "api_contracts",
  "data_model",
  "dependencies",
] as const;

export interface AiContextOptions {
  mode: "all" | "include" | "exclude";
  ids: string[];
  adopt: boolean;
}

export const DEFAULT_AI_CONTEXT: AiContextOptions = { mode: "all", ids: [], adopt: false };

/** The file an artifact id stands for. */
export function aiContextFile(id: string): string {
  return id === "AGENTS" || id === "CLAUDE" ? `${id}.md` : `docs/agents/${id}.md`;
}

/** The preview "/ai-context …" of the options, or the text that says why they cannot run. */
export function aiContextArgs(options: AiContextOptions): { preview: string } | { error: string } {
  const known: readonly string[] = AI_CONTEXT_IDS;
  if (options.mode !== "all" && options.ids.some((id) => !known.includes(id))) return { error: translate("conv.aiContext.error.unknown") };
  const ids = options.mode === "all" ? [] : AI_CONTEXT_IDS.filter((id) => options.ids.includes(id));
  if (options.mode === "include" && ids.length === 0) return { error: translate("conv.aiContext.error.include") };
  if (options.mode === "exclude" && ids.length === AI_CONTEXT_IDS.length) return { error: translate("conv.aiContext.error.exclude") };
  const args = ids.map((id) => `${options.mode === "include" ? "+" : "-"}${id}`);
  if (options.adopt) args.push("--adopt");
  return { preview: ["/ai-context", ...args].join(" ") };
}
