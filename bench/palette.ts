// The command palette over a generated tree of 100 000 files in 5 000 folders: building its
// entries and one keystroke of filtering, timed in Node against the interface's targets
// (150 ms and 10 ms). Bundled and run by scripts/run-bench.
// The catalogue, the store's initial state and the core dispatcher's steps, as the window installs them.
import "../ui/src/workbench/ground_setup";
import { performance } from "node:perf_hooks";
import { printFigure } from "./bench_figure";
import { median } from "./bench_median";
import { buildPaletteEntries, filterPaletteEntries, type PaletteActions } from "../ui/src/workbench/palette/palette_entries";
import type { TreeNode } from "../ui/src/workspace/tree_node";

const ROOT = "/home/dev/projeto";
const TOP_FOLDERS = 50;
const SUB_FOLDERS = 99;
const FILES_PER_FOLDER = 20;
const BUILD_TARGET_MS = 150;
const FILTER_TARGET_MS = 10;
const ROUNDS = 15;

function folder(path: string, children: TreeNode[]): TreeNode {
  return { name: path.slice(path.lastIndexOf("/") + 1), path, kind: "dir", children };
}

function files(path: string): TreeNode[] {
  return Array.from({ length: FILES_PER_FOLDER }, (_, index) => {
    const name = `componente_${index}.tsx`;
    return { name, path: `${path}/${name}`, kind: "file" as const };
  });
}

/** 50 top folders of 99 sub-folders each (5 000 folders), 20 files in every folder (100 000 files). */
function generatedTree(): TreeNode[] {
  return Array.from({ length: TOP_FOLDERS }, (_, top) => {
    const topPath = `${ROOT}/modulo_${top}`;
    const subs = Array.from({ length: SUB_FOLDERS }, (_, sub) => {
      const subPath = `${topPath}/pasta_${sub}`;
      return folder(subPath, files(subPath));
    });
    return folder(topPath, [...subs, ...files(topPath)]);
  });
}

const noop = () => undefined;
const actions: PaletteActions = {
  switchMode: noop,
  openSettings: noop,
  startIntent: noop,
  reveal: noop,
  hide: noop,
  toggleFocus: noop,
  openDocument: noop,
  openFile: noop,
};

function time(run: () => unknown): number {
  const samples: number[] = [];
  for (let round = 0; round < ROUNDS; round += 1) {
    const start = performance.now();
    run();
    samples.push(performance.now() - start);
  }
  return median(samples);
}

function report(label: string, ms: number, target: number): boolean {
  const ok = ms <= target;
  console.log(`${label.padEnd(44)} ${ms.toFixed(2).padStart(8)} ms   alvo ${target} ms   ${(ms / target).toFixed(2)}x ${ok ? "ok" : "ACIMA"}`);
  printFigure(`palette ${label}`, ms, "ms", `<= ${target}`);
  return ok;
}

const tree = generatedTree();
const sources = { hasProject: true, root: ROOT, tree, layout: null, startReason: () => null, actions };
const entries = buildPaletteEntries(sources);
const fileCount = entries.filter((entry) => entry.kind === "file").length;
console.log(`árvore gerada: ${fileCount} arquivos em ${TOP_FOLDERS * (1 + SUB_FOLDERS)} pastas; ${entries.length} entradas`);

/** The least any builder pays: one depth-first walk that collects every path. */
function walkOnly(nodes: TreeNode[]): string[] {
  const paths: string[] = [];
  const stack = [...nodes];
  while (stack.length > 0) {
    const node = stack.pop()!;
    paths.push(node.path);
    if (node.children) stack.push(...node.children);
  }
  return paths;
}

const floor = time(() => walkOnly(tree));
const build = time(() => buildPaletteEntries(sources));
let ok = report("montar as entradas", build, BUILD_TARGET_MS);
console.log(`${"  (só percorrer a árvore: piso da máquina agora)".padEnd(44)} ${floor.toFixed(2).padStart(8)} ms   montar = ${(build / floor).toFixed(1)}x o piso`);
for (const query of ["c", "pasta_98/componente_19", "nada-casa-com-isto"]) {
  const kept = filterPaletteEntries(entries, query).length;
  ok = report(`filtrar "${query}" (${kept} resultados)`, time(() => filterPaletteEntries(entries, query)), FILTER_TARGET_MS) && ok;
}
process.exitCode = ok ? 0 : 1;
