// The run form: what the user typed, the form with every default filled in, the `run.start`
// options it gives and the equivalent command line.
import { engineBlocker, type EngineId } from "../engines";
import { uiStore } from "../base/store";
import type { ModelsRecord, StoreState } from "../base/store_state";

export const PROJECT_PHASES_DOC = ".spec/init/project-phases.md";
export const RUN_SCRIPT = "scripts/vizorurur.ir";
export const ENGINES: readonly EngineId[] = ["claude", "codex", "cursor"];
export const EFFORT_LEVELS = ["low", "medium", "high", "xhigh", "max"] as const;
export type Verify = "always" | "auto" | "off";
export type RunProfile = "balanced" | "fast" | "quality";

export interface RunForm {
  engine: EngineId;
  /** undefined: the engine's default model; null: no model option. */
  model: string | null | undefined;
  effort: string;
  from: string;
  maxCycles: string;
  /** null: the project's detected test command. */
  testCmd: string | null;
  verify: Verify;
  keepGoing: boolean;
  /** null: the document chosen elsewhere, else the project's plan. */
  doc: string | null;
  engineManual?: boolean;
  profile?: RunProfile;
}

/** The form with every default resolved; `model` null means no model option. */
export interface EffectiveRunForm extends Omit<RunForm, "model" | "testCmd" | "doc"> {
  model: string | null;
  testCmd: string;
  doc: string;
}

export interface RunOptions {
  engine: EngineId;
  maxCycles: number;
  verify: Verify;
  keepGoing: boolean;
  doc: string;
  model?: string;
  effort?: string;
  from?: number;
  testCmd?: string;
}

/** Whether the engine takes an effort level (every level for claude and codex, none for cursor). */
export function acceptsEffort(engine: EngineId, effort: string): boolean {
  return engine !== "cursor" && (EFFORT_LEVELS as readonly string[]).includes(effort);
}

export function isEngineId(value: unknown): value is EngineId {
  return typeof value === "string" && (ENGINES as readonly string[]).includes(value);
}

export function defaultBuildEngine(state: StoreState): EngineId {
  const engine = state.engines.defaultBuild.engine;
  return isEngineId(engine) ? engine : "codex";
}

export function defaultRunForm(engine: EngineId): RunForm {
  return { engine, model: undefined, effort: "", from: "", maxCycles: "3", testCmd: null, verify: "always", keepGoing: false, doc: null };
}

/** The user's form, or the defaults with the default build engine. */
export function currentRunForm(state: StoreState): RunForm {
  return (state.run.form as RunForm | null) ?? defaultRunForm(defaultBuildEngine(state));
}

function modelIds(entry: ModelsRecord): string[] {
  return (entry.models as Array<{ id?: unknown }>).map((model) => model.id).filter((id): id is string => typeof id === "string");
}

/** The model the run is given: null when the engine cannot list models or the model is not in its list. */
export function runModelChoice(state: StoreState, form: RunForm): string | null {
  const entry = state.models[form.engine];
  if (entry.status === "unsupported" || engineBlocker(state, form.engine)) return null;
  const model = form.model === undefined ? entry.defaultModel : form.model;
  if (!model) return null;
  const ids = modelIds(entry);
  return entry.status === "ok" && ids.length > 0 && !ids.includes(model) ? null : model;
}

export function effectiveRunForm(state: StoreState = uiStore.getState()): EffectiveRunForm {
  const form = currentRunForm(state);
  return {
    ...form,
    model: runModelChoice(state, form),
    testCmd: form.testCmd ?? state.project.testCmd ?? "",
    doc: form.doc ?? state.ui.runDoc ?? PROJECT_PHASES_DOC,
  };
}

const positiveDigits = (text: string): number | null => {
  const trimmed = text.trim();
  return /^\d+$/.test(trimmed) && Number(trimmed) >= 1 ? Number(trimmed) : null;
};

/** The `options` of `run.start`: bad numbers fall back (3 attempts) or are left out (first phase). */
export function runOptionsFromForm(form: EffectiveRunForm): RunOptions {
  const options: RunOptions = {
    engine: form.engine,
    maxCycles: positiveDigits(form.maxCycles) ?? 3,
    verify: form.verify,
    keepGoing: form.keepGoing,
    doc: form.doc.trim() || PROJECT_PHASES_DOC,
  };
  if (form.model !== null) options.model = form.model;
  if (form.effort !== "" && acceptsEffort(form.engine, form.effort)) options.effort = form.effort;
  const from = positiveDigits(form.from);
  if (from !== null) options.from = from;
  if (form.testCmd.trim() !== "") options.testCmd = form.testCmd;
  return options;
}

const PLAIN = /^[A-Za-z0-9_./:=@%+,-]+$/;

/**
 * One shell word for a pasted command: plain text unchanged; a text holding "!" in single quotes
 * (an interactive shell expands "!" even inside double quotes); anything else in double quotes with
 * `\`, `"`, `$` and backquote escaped.
 */
export function shellQuote(text: string): string {
  if (PLAIN.test(text)) return text;
  if (text.includes("!")) return `'${text.replace(/'/g, "'\\''")}'`;
  return `"${text.replace(/[\\"$`]/g, (c) => `\\${c}`)}"`;
}

/** The command line that runs the same build from a terminal. */
export function runCommandLine(options: RunOptions): string {
  const args: string[] = ["--engine", options.engine];
  if (options.model) args.push("--model", options.model);
  if (options.effort && acceptsEffort(options.engine, options.effort)) args.push("--effort", options.effort);
  if (options.from !== undefined && Number.isInteger(options.from) && options.from >= 1) args.push("--from", String(options.from));
  args.push("--max-cycles", String(options.maxCycles));
  if (options.testCmd !== undefined && options.testCmd.trim() !== "") args.push("--test-cmd", options.testCmd);
  if (options.verify === "off") args.push("--no-verify");
  if (options.keepGoing) args.push("--keep-going");
  args.push(options.doc.trim() || PROJECT_PHASES_DOC);
  const assignments = options.verify === "auto" ? "DEVELOPER_VERIFY=auto " : "";
  return assignments + [RUN_SCRIPT, ...args].map(shellQuote).join(" ");
}

const PROFILES: Readonly<Record<RunProfile, { maxCycles: string; verify: Verify; effort: string; match: string | null }>> = {
  balanced: { maxCycles: "3", verify: "always", effort: "", match: null },
  fast: { maxCycles: "2", verify: "auto", effort: "low", match: "haiku" },
  quality: { maxCycles: "5", verify: "always", effort: "high", match: "opus" },
};

/** The form with a profile applied: attempts, review, effort (when accepted) and the profile's model. */
export function withRunProfile(state: StoreState, form: RunForm, profile: RunProfile): RunForm {
  const preset = PROFILES[profile];
  const entry = state.models[form.engine];
  let model: string | undefined;
  if (preset.match && form.engine !== "cursor" && entry.status === "ok") {
    model = modelIds(entry).find((id) => id.includes(preset.match!));
  }
  return {
    ...form,
    profile,
    maxCycles: preset.maxCycles,
    verify: preset.verify,
    effort: acceptsEffort(form.engine, preset.effort) ? preset.effort : "",
    model,
  };
}

/** Merges a change into the form; choosing another engine resets the model and marks the choice as the user's. */
export function updateRunForm(change: Partial<RunForm>): void {
  const state = uiStore.getState();
  const form = currentRunForm(state);
  const next: RunForm = { ...form, ...change };
  if (change.engine !== undefined && change.engine !== form.engine) {
    next.model = undefined;
    next.engineManual = true;
  }
  uiStore.setSlice("run", { form: next });
}

export function applyRunProfile(profile: RunProfile): void {
  const state = uiStore.getState();
  uiStore.setSlice("run", { form: withRunProfile(state, currentRunForm(state), profile) });
}
