// Splitting a shell command line into the commands it runs, and finding the commands it runs
// inside substitutions (`$(…)`, `<(…)`, `>(…)` and backquotes).

const OPENERS = ["$(", "<(", ">("];

/**
 * The command line's segments: text between `;`, line breaks, `|`, `||`, `&&` and a lone `&`
 * (one with no `>` on either side). Quotes and backslash escapes are kept with their text, and a
 * separator inside a substitution does not end the segment around it. Segments are trimmed;
 * empty ones are dropped.
 */
export function splitShellSegments(text: string): string[] {
  const segments: string[] = [];
  let current = "";
  let quote: string | null = null;
  let depth = 0;
  let backquote = false;
  const end = () => {
    if (current.trim() !== "") segments.push(current.trim());
    current = "";
  };
  for (let i = 0; i < text.length; i += 1) {
    const char = text[i];
    if (char === "\\" && quote !== "'") {
      current += char + (text[i + 1] ?? "");
      i += 1;
      continue;
    }
    if (quote) {
      if (char === quote) quote = null;
      current += char;
      continue;
    }
    if (char === "'" || char === '"') {
      quote = char;
      current += char;
      continue;
    }
    if (char === "`") backquote = !backquote;
    else if (OPENERS.includes(text.slice(i, i + 2))) {
      depth += 1;
      current += text.slice(i, i + 2);
      i += 1;
      continue;
    } else if (char === "(" && depth > 0) depth += 1;
    else if (char === ")" && depth > 0) depth -= 1;
    const inside = depth > 0 || backquote;
    if (!inside && (char === ";" || char === "\n" || char === "|")) {
      if (char === "|" && text[i + 1] === "|") i += 1;
      end();
      continue;
    }
    if (!inside && char === "&") {
      if (text[i + 1] === "&") {
        i += 1;
        end();
        continue;
      }
      if (text[i - 1] !== ">" && text[i + 1] !== ">") {
        end();
        continue;
      }
    }
    current += char;
  }
  end();
  return segments;
}

/** Whether the segment runs something inside a substitution. */
export function hasSubstitution(segment: string): boolean {
  return OPENERS.some((opener) => segment.includes(opener)) || segment.includes("`");
}

/**
 * The bodies of the segment's substitutions, outermost first: each `$(`, `<(` or `>(` up to its
 * matching parenthesis (the whole rest when unclosed), and the text between two backquotes.
 */
export function substitutionBodies(segment: string): string[] {
  const bodies: string[] = [];
  for (let i = 0; i < segment.length - 1; i += 1) {
    if (!OPENERS.includes(segment.slice(i, i + 2))) continue;
    let depth = 1;
    let j = i + 2;
    for (; j < segment.length && depth > 0; j += 1) {
      if (segment[j] === "(") depth += 1;
      else if (segment[j] === ")") depth -= 1;
    }
    bodies.push(segment.slice(i + 2, depth === 0 ? j - 1 : j));
    i += 1;
  }
  const quoted = segment.split("`");
  for (let k = 1; k < quoted.length; k += 2) bodies.push(quoted[k]);
  return bodies;
}
