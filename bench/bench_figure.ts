// The one summary line each benchmark prints per figure, which scripts/run-bench gathers into
// its closing table:
//   BENCH <name> <value> <unit> target <op><target> met|missed
// <name> holds no blank; <op> is <=, <, >= or >.

// A name without blanks or accents: "editor: abrir 5 MB" -> "editor_abrir_5_mb".
export function figureName(text: string): string {
  return text
    .normalize("NFD")
    .replace(/[\u0300-\u036f]/g, "")
    .toLowerCase()
    .replace(/[^a-z0-9.]+/g, "_")
    .replace(/^_+|_+$/g, "");
}

// Prints the line for `value` against `target` (an operator and a number, as "<= 1.5") and
// answers whether the target was met.
export function printFigure(name: string, value: number, unit: string, target: string): boolean {
  const match = /^\s*(<=|<|>=|>)\s*([0-9.]+)\s*$/.exec(target);
  if (!match) throw new Error(`meta ilegível: ${target}`);
  const [, op, bound] = match;
  const limit = Number(bound);
  const met = op === "<=" ? value <= limit : op === "<" ? value < limit : op === ">=" ? value >= limit : value > limit;
  console.log(`BENCH ${figureName(name)} ${value.toFixed(2)} ${unit} target ${op}${bound} ${met ? "met" : "missed"}`);
  return met;
}

// The unit of a figure named in a sentence: milliseconds when the sentence says so, else a ratio.
export function unitOf(name: string): string {
  return /\bms\b/.test(name) ? "ms" : "x";
}
