// Looks texts up in the catalogue and fills their placeholders.
import { installedCatalogue } from "./catalogue";

export type MessageParams = Record<string, string | number | boolean | null | undefined>;

const PLACEHOLDER = /\{([A-Za-z0-9_]+)\}/g;

/**
 * The text of a key with its placeholders filled in one pass. Without parameters the text comes
 * back unchanged; a placeholder whose parameter is absent, null or undefined stays as written.
 * A key the catalogue lacks gives "".
 */
export function translate(
  key: string,
  params?: MessageParams,
  catalogue: Readonly<Record<string, string>> = installedCatalogue(),
): string {
  const text = Object.prototype.hasOwnProperty.call(catalogue, key) ? catalogue[key] : "";
  if (!params) return text;
  return text.replace(PLACEHOLDER, (placeholder, name: string) => {
    const value = Object.prototype.hasOwnProperty.call(params, name) ? params[name] : undefined;
    return value === null || value === undefined ? placeholder : String(value);
  });
}

/** `translate` of `base.one` for a count of exactly 1, else `base.other`, with `n` set to the count. */
export function plural(
  base: string,
  count: number,
  params?: MessageParams,
  catalogue: Readonly<Record<string, string>> = installedCatalogue(),
): string {
  const key = count === 1 ? `${base}.one` : `${base}.other`;
  return translate(key, { ...params, n: count }, catalogue);
}
