// What a permission request would do: a phrase for the user and a risk level. A shell command is
// judged by every command it runs, so a risky one never hides behind a harmless one.
import { hasSubstitution, splitShellSegments, substitutionBodies } from "./shell_segments";

export const RISKS = ["readonly", "writes", "network", "unknown", "deletes"] as const;
export type Risk = (typeof RISKS)[number];
export type Phrase =
  | "readFiles"
  | "history"
  | "install"
  | "tests"
  | "script"
  | "files"
  | "versions"
  | "network"
  | "delete"
  | "terminal"
  | "edit"
  | "tool";

export interface Classification {
  phrase: Phrase;
  params: Record<string, string>;
  risk: Risk;
}

const rank = (risk: Risk) => RISKS.indexOf(risk);
const of = (phrase: Phrase, risk: Risk, params: Record<string, string> = {}): Classification => ({ phrase, params, risk });
const higher = (a: Classification, b: Classification) => (rank(b.risk) > rank(a.risk) ? b : a);

const MAX_DEPTH = 4;
const LONG_COMMAND = 200;

const READ_TOOLS = new Set(["Read", "Glob", "Grep"]);
const EDIT_TOOLS = new Set(["Write", "Edit", "MultiEdit", "NotebookEdit"]);
const WEB_TOOLS = new Set(["WebFetch", "WebSearch"]);

/** The phrase and risk of a tool request; `testCommand` is the project's test command line. */
export function classifyPermission(tool: string, inputSummary: string, testCommand: string | null): Classification {
  if (READ_TOOLS.has(tool)) return of("readFiles", "readonly");
  if (EDIT_TOOLS.has(tool)) return of("edit", "writes", { path: inputSummary.trim() });
  if (WEB_TOOLS.has(tool)) return of("network", "network");
  if (tool !== "Bash") return of("tool", "unknown", { tool });
  const tests = testCommand && testCommand.trim() !== "" ? splitShellSegments(testCommand) : [];
  const result = classifyCommand(inputSummary, tests, 0);
  if (inputSummary.length >= LONG_COMMAND && rank(result.risk) < rank("unknown")) return of("terminal", "unknown");
  return result;
}

/** Whether the segment is one of the test command's segments, or one of them with more arguments. */
export function matchesTestSegment(segment: string, tests: readonly string[]): boolean {
  return tests.some((test) => segment === test || segment.startsWith(`${test} `) || segment.startsWith(`${test}\t`));
}

function classifyCommand(command: string, tests: readonly string[], depth: number): Classification {
  const segments = splitShellSegments(command);
  if (segments.length === 0) return of("terminal", "unknown");
  return segments.map((segment) => classifySegment(segment, tests, depth)).reduce(higher);
}

function classifySegment(segment: string, tests: readonly string[], depth: number): Classification {
  let result: Classification;
  if (hasSubstitution(segment)) {
    result = of("terminal", "unknown");
    if (depth < MAX_DEPTH) {
      for (const body of substitutionBodies(segment)) result = higher(result, classifyCommand(body, tests, depth + 1));
    }
  } else {
    result = classifyProgram(words(segment));
    if (result.risk === "unknown" && matchesTestSegment(segment, tests)) result = of("tests", "writes");
  }
  if (writesToFile(segment) && rank(result.risk) < rank("writes")) result = of("files", "writes");
  return result;
}

function words(segment: string): string[] {
  return segment
    .split(/\s+/)
    .filter((word) => word !== "")
    .map((word) => word.replace(/^["']/, "").replace(/["']$/, ""));
}

/**
 * Whether a `>` is left once quoted text, descriptor duplications (`2>&1`) and redirections to
 * exactly `/dev/null` are taken out.
 */
export function writesToFile(segment: string): boolean {
  const rest = segment
    .replace(/'[^']*'|"(?:\\.|[^"\\])*"/g, "")
    .replace(/\d*>&\d*/g, "")
    .replace(/[\d&]?>>?[ \t]*\/dev\/null(?=$|[\s;|&)])/g, "");
  return rest.includes(">");
}

const READERS = new Set(["ls", "cat", "head", "tail", "wc", "pwd", "cd", "which", "echo", "grep", "rg"]);
const FILE_WRITERS = new Set(["mkdir", "touch", "cp", "mv", "chmod", "tee"]);
const NETWORK = new Set(["curl", "wget", "ssh", "scp", "npx"]);
const DELETERS = new Set(["rm", "rmdir", "truncate", "shred", "dd"]);
const PACKAGE_MANAGERS = new Set(["npm", "pnpm", "yarn"]);

function classifyProgram(args: string[]): Classification {
  if (args.length === 0) return of("terminal", "unknown");
  const program = args[0].slice(args[0].lastIndexOf("/") + 1);
  const rest = args.slice(1);
  const has = (...options: string[]) => rest.some((arg) => options.includes(arg));
  if (program === "find") {
    if (has("-delete")) return of("delete", "deletes");
    if (has("-exec", "-execdir", "-ok", "-okdir")) return of("terminal", "unknown");
    return of("readFiles", "readonly");
  }
  if (READERS.has(program)) return of("readFiles", "readonly");
  if (program === "git") return classifyGit(rest);
  if (PACKAGE_MANAGERS.has(program)) {
    if (["install", "i", "add", "ci"].includes(rest[0])) return of("install", "writes");
    if (rest[0] === "test") return of("tests", "writes");
    if (rest[0] === "run" && rest.length > 1) return of("script", "writes");
    return of("terminal", "unknown");
  }
  if ((program === "pip" || program === "pip3") && rest[0] === "install") return of("install", "writes");
  if (program === "composer" && (rest[0] === "install" || rest[0] === "require")) return of("install", "writes");
  if (program === "cargo" && rest[0] === "add") return of("install", "writes");
  if ((program === "cargo" || program === "go") && (rest[0] === "test" || rest[0] === "build")) return of("tests", "writes");
  if (program === "pytest") return of("tests", "writes");
  if (program === "php" && rest[0] === "artisan" && rest[1] === "test") return of("tests", "writes");
  if (program === "sed") {
    return rest.some((arg) => arg.startsWith("-i") || arg.startsWith("--in-place")) ? of("files", "writes") : of("terminal", "unknown");
  }
  if (FILE_WRITERS.has(program)) return of("files", "writes");
  if (NETWORK.has(program)) return of("network", "network");
  if (DELETERS.has(program)) return of("delete", "deletes");
  return of("terminal", "unknown");
}

const GIT_READS = new Set(["status", "diff", "log", "show", "blame", "rev-parse", "ls-files"]);
const GIT_WRITES = new Set(["add", "commit", "checkout", "switch", "merge", "rebase", "stash", "restore", "cherry-pick", "tag", "init", "mv"]);
const GIT_OPTIONS_WITH_VALUE = new Set(["-C", "-c"]);
const PUSH_DELETES = new Set(["-f", "--delete", "-d", "--mirror", "--prune"]);

function classifyGit(args: string[]): Classification {
  let index = 0;
  while (index < args.length && args[index].startsWith("-")) index += GIT_OPTIONS_WITH_VALUE.has(args[index]) ? 2 : 1;
  const sub = args[index];
  const rest = args.slice(index + 1);
  if (sub === undefined) return of("terminal", "unknown");
  if (GIT_READS.has(sub)) return of("history", "readonly");
  if (sub === "branch") {
    if (rest.length === 0) return of("history", "readonly");
    return rest.includes("-D") ? of("delete", "deletes") : of("terminal", "unknown");
  }
  if (sub === "reset" && rest.includes("--hard")) return of("delete", "deletes");
  if (sub === "clean") return of("delete", "deletes");
  if (sub === "push") {
    const forced = rest.some((arg) => PUSH_DELETES.has(arg) || arg.startsWith("--force") || arg.startsWith("+") || arg.startsWith(":"));
    return forced ? of("delete", "deletes") : of("network", "network");
  }
  if (["pull", "fetch", "clone"].includes(sub)) return of("network", "network");
  if (GIT_WRITES.has(sub)) return of("versions", "writes");
  return of("terminal", "unknown");
}
