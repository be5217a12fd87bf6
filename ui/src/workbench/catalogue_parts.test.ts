// The catalogue comes in two parts: the page's entry holds the texts of the modules it carries,
// and the texts only lazily loaded modules use travel in a chunk of their own, installed by the
// loaders before those modules render. This test walks the interface's imports from the page's
// start to find the modules the entry carries, and checks that every text one of them may look
// up is in the entry's part; a module reached only through a loader finds both parts.
import { readdirSync, readFileSync, statSync } from "node:fs";
import { dirname, join, relative, resolve } from "node:path";
import { describe, expect, it } from "vitest";
import { joinCatalogue } from "../base/catalogue";
import { messageCatalogue } from "./catalogue";
import { deferredCatalogue } from "./deferred_catalogue";

const SRC = resolve(__dirname, "..");
const SOURCE = /\.tsx?$/;
const TEST = /\.test\.tsx?$/;

function sourceFiles(folder: string): string[] {
  return readdirSync(folder).flatMap((name) => {
    const path = join(folder, name);
    if (statSync(path).isDirectory()) return sourceFiles(path);
    return SOURCE.test(name) && !TEST.test(name) ? [path] : [];
  });
}

function resolveImport(from: string, specifier: string): string | null {
  if (!specifier.startsWith(".")) return null;
  const base = resolve(dirname(from), specifier);
  for (const candidate of [base, `${base}.ts`, `${base}.tsx`, join(base, "index.ts"), join(base, "index.tsx")]) {
    try {
      if (statSync(candidate).isFile() && SOURCE.test(candidate)) return candidate;
    } catch {
      // Not this form of the path; try the next.
    }
  }
  return null;
}

// Imports that load with the module (type-only ones are erased), and `import()` calls split into
// those a loader makes after the deferred texts (`withDeferredTexts(() => import(...))`) and the rest.
const STATIC_IMPORT = /^\s*(?:import|export)\s+(?!type\s)(?:([^;"]*?)\s*from\s*)?"([^"]+)"/gm;
const RE_EXPORT = /^export\s+(?!type\s)(?:\{([^}]*)\}|\*)\s*from\s*"([^"]+)"/gm;
const DYNAMIC_IMPORT = /(?<!typeof )import\("([^"]+)"\)/g;
const DEFERRED_IMPORT = /withDeferredTexts\(\s*\(\)\s*=>\s*import\("([^"]+)"\)/g;
// A string written in the code, not a text's own key in a catalogue part (`"key": "text"`).
const LITERAL = /"([^"\n]*)"(?!:)|'([^'\n]*)'(?!:)|`([^`$]*)`/g;
const AREA_ENTRY = /\/src\/[a-z]+\/index\.ts$/;

/** The names an import clause takes, or null for the whole module (a default or namespace import). */
function importedNames(clause: string | undefined): string[] | null {
  const braces = clause?.match(/^\{([^}]*)\}$/);
  if (!braces) return null;
  return braces[1]
    .split(",")
    .map((name) => name.trim())
    .filter((name) => name !== "" && !name.startsWith("type "))
    .map((name) => name.split(/\s+as\s+/)[0]);
}

/**
 * What an area's entry file re-exports, by name. The build drops the entry file's own effects, so
 * an import through it brings only the modules of the names it takes.
 */
function reExports(file: string, text: string): Map<string, string[]> {
  const byName = new Map<string, string[]>();
  for (const match of text.matchAll(RE_EXPORT)) {
    const target = resolveImport(file, match[2]);
    if (!target) continue;
    const names = match[1] === undefined ? ["*"] : match[1].split(",").map((name) => name.trim()).filter((name) => name !== "" && !name.startsWith("type "));
    for (const name of names) byName.set(name.split(/\s+as\s+/).pop()!, [...(byName.get(name) ?? []), target]);
  }
  return byName;
}

interface ModuleFacts {
  /** Static imports: the module and, for an area's entry file, the names taken (null: all). */
  imports: { target: string; names: string[] | null }[];
  reExports: Map<string, string[]>;
  plainDynamicImports: string[];
  literals: Set<string>;
  templateHeads: string[];
}

function factsOf(file: string): ModuleFacts {
  const text = readFileSync(file, "utf8");
  const targets = (pattern: RegExp) =>
    [...text.matchAll(pattern)].map((match) => resolveImport(file, match[1])).filter((path): path is string => path !== null);
  // The deferred texts' own loader brings nothing a module could render with.
  const deferred = new Set([...targets(DEFERRED_IMPORT), join(SRC, "workbench/deferred_catalogue.ts")]);
  const imports = [...text.matchAll(STATIC_IMPORT)].flatMap((match) => {
    const target = resolveImport(file, match[2]);
    return target ? [{ target, names: importedNames(match[1]?.trim()) }] : [];
  });
  return {
    imports,
    reExports: AREA_ENTRY.test(file) ? reExports(file, text) : new Map(),
    plainDynamicImports: targets(DYNAMIC_IMPORT).filter((path) => !deferred.has(path)),
    literals: new Set([...text.matchAll(LITERAL)].map((match) => match[1] ?? match[2] ?? match[3])),
    templateHeads: [...text.matchAll(/`([^`$]*)\$\{/g)].map((match) => match[1]).filter((head) => head.includes(".")),
  };
}

/** The modules a static import loads: through an area's entry file, those of the names it takes. */
function modulesOfImport(facts: Map<string, ModuleFacts>, target: string, names: string[] | null): string[] {
  const entryFile = AREA_ENTRY.test(target) ? facts.get(target) : undefined;
  if (!entryFile) return [target];
  const all = [...entryFile.reExports.values()].flat();
  if (names === null) return [target, ...all];
  return [target, ...names.flatMap((name) => entryFile.reExports.get(name) ?? entryFile.reExports.get("*") ?? all)];
}

/** The texts a module may look up: a key written whole, a plural's base, or a key built from a written head. */
function keysUsedBy(facts: ModuleFacts, keys: readonly string[]): string[] {
  return keys.filter((key) => {
    if (facts.literals.has(key)) return true;
    const base = key.replace(/\.(one|other)$/, "");
    if (base !== key && facts.literals.has(base)) return true;
    return facts.templateHeads.some((head) => key.startsWith(head));
  });
}

/** The modules the page's entry carries: what the start imports, and what it loads without the deferred texts. */
function entryModules(facts: Map<string, ModuleFacts>): Set<string> {
  const reached = new Set<string>();
  const pending = [join(SRC, "main.tsx")];
  while (pending.length > 0) {
    const file = pending.pop()!;
    if (reached.has(file)) continue;
    reached.add(file);
    const module = facts.get(file);
    // An area's entry file only passes names on: its imports count where they are taken.
    if (!module || AREA_ENTRY.test(file)) continue;
    for (const { target, names } of module.imports) pending.push(...modulesOfImport(facts, target, names));
    pending.push(...module.plainDynamicImports);
  }
  return reached;
}

describe("catalogue parts", () => {
  const files = sourceFiles(SRC);
  const facts = new Map(files.map((file) => [file, factsOf(file)]));
  const entry = entryModules(facts);
  const entryTexts = messageCatalogue;

  it("the two parts join without a key in both", () => {
    expect(() => joinCatalogue(entryTexts, deferredCatalogue)).not.toThrow();
  });

  it("every text a module of the entry may look up is in the entry's part", () => {
    const allKeys = Object.keys(joinCatalogue(entryTexts, deferredCatalogue));
    const missing = [...entry].flatMap((file) => {
      const module = facts.get(file);
      if (!module) return [];
      return keysUsedBy(module, allKeys)
        .filter((key) => !Object.prototype.hasOwnProperty.call(entryTexts, key))
        .map((key) => `${relative(SRC, file)}: ${key}`);
    });
    expect(missing).toEqual([]);
  });

  it("the walk finds the entry's modules and the deferred loaders", () => {
    expect(entry.has(join(SRC, "workbench/layout/Workbench.tsx"))).toBe(true);
    expect(entry.has(join(SRC, "workbench/layout/WorkbenchPanels.tsx"))).toBe(false);
    expect(entry.has(join(SRC, "settings/SettingsScreen.tsx"))).toBe(false);
  });
});
