/** The last non-empty segment of a path split at slashes and backslashes; the path itself without one. */
export function pathName(path: string): string {
  const segments = path.split(/[\\/]/).filter((segment) => segment !== "");
  return segments.length > 0 ? segments[segments.length - 1] : path;
}
