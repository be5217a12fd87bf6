// The type of a phase by keywords of its title; the first matching type wins.
import type { PhaseType } from "./types";

const KEYWORDS: Array<[PhaseType, string[]]> = [
  ["tests", ["teste"]],
  ["planning", ["plano", "spec"]],
  ["integration", ["ipc", "integração", "integracao"]],
];

export function phaseType(title: string): PhaseType {
  const text = title.trim().toLocaleLowerCase("pt-BR");
  if (text === "") return "other";
  for (const [type, words] of KEYWORDS) if (words.some((word) => text.includes(word))) return type;
  return "code";
}

/** Finds each distinct title's type once. */
export function phaseTypeCache(): (title: string) => PhaseType {
  const known = new Map<string, PhaseType>();
  return (title) => {
    let type = known.get(title);
    if (type === undefined) {
      type = phaseType(title);
      known.set(title, type);
    }
    return type;
  };
}
