// The catalogue's mechanism: joining the areas' texts into one catalogue and holding the one that
// `translate` reads. The workbench assembles and installs the window's catalogue.

export type Texts = Readonly<Record<string, string>>;

/**
 * Joins the areas' texts; a key defined twice is a fault, not an override. The page builds the
 * catalogue before its first render, so the join is one native copy: a repeated key shows as
 * fewer keys than the parts hold together, and only then are the parts walked to name it.
 */
export function joinCatalogue(...parts: Texts[]): Texts {
  const joined: Record<string, string> = Object.assign({}, ...parts);
  const held = parts.reduce((count, part) => count + Object.keys(part).length, 0);
  if (Object.keys(joined).length !== held) throw new Error(`texto repetido no catálogo: ${firstRepeatedKey(parts)}`);
  return Object.freeze(joined);
}

function firstRepeatedKey(parts: Texts[]): string {
  const seen = new Set<string>();
  for (const part of parts) {
    for (const key of Object.keys(part)) {
      if (seen.has(key)) return key;
      seen.add(key);
    }
  }
  return "";
}

let installed: Texts = Object.freeze({});
let added = new WeakSet<Texts>();

/** Makes `texts` the catalogue `translate` and `plural` read by default. */
export function installCatalogue(texts: Texts): void {
  installed = texts;
  added = new WeakSet<Texts>();
}

/**
 * Adds a part to the installed catalogue (the texts of lazily loaded modules, which load apart
 * from the page's entry); adding the same part again changes nothing.
 */
export function addCatalogueTexts(part: Texts): void {
  if (added.has(part)) return;
  installed = joinCatalogue(installed, part);
  added.add(part);
}

/** The catalogue installed last; empty until the workbench installs one. */
export function installedCatalogue(): Texts {
  return installed;
}
