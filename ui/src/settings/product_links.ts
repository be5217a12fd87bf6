// The product's web pages the interface may open; the backend allows exactly these.
import { invokeCommand } from "../base/adapter";

export const PRODUCT_LINKS = {
  site: "https://korvane.app/",
  download: "https://korvane.app/download",
  documentation: "https://korvane.app/documentacao",
} as const;

export function openExternal(url: string): Promise<unknown> {
  return invokeCommand("korvane_open_url", { url });
}
