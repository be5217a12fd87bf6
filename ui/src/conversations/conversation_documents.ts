// The documents a planning conversation writes (the feature description, the plan, the phases) and reading them
// back as they are on disk.
import { invokeCommand } from "../base/adapter";
import type { FileContent } from "../workspace";

export type DocumentKind = "spec" | "plan" | "phases";

export interface ConversationDocument {
  kind: DocumentKind;
  path: string;
  listed: boolean;
}

export const DOCUMENT_FILES: ReadonlyArray<{ kind: DocumentKind; file: string }> = [
  { kind: "spec", file: "SPEC.md" },
  { kind: "plan", file: "PLAN.md" },
  { kind: "phases", file: "PHASES.md" },
];

interface ArtifactsEvent {
  slug?: unknown;
  files?: unknown;
  phasesPath?: unknown;
}

function listedPaths(artifacts: ArtifactsEvent | null): string[] {
  if (!artifacts || !Array.isArray(artifacts.files)) return [];
  return artifacts.files
    .map((file) => (typeof file === "string" ? file : (file as { path?: unknown } | null)?.path))
    .filter((path): path is string => typeof path === "string" && path !== "");
}

/**
 * The documents of a conversation's last artifacts event: for each kind the listed file of that
 * name, else the conventional path under the feature's slug, marked as not listed.
 */
export function conversationDocuments(artifacts: unknown): ConversationDocument[] {
  const event = artifacts as ArtifactsEvent | null;
  const listed = listedPaths(event);
  const slug = typeof event?.slug === "string" && event.slug !== "" ? event.slug : null;
  const documents: ConversationDocument[] = [];
  for (const { kind, file } of DOCUMENT_FILES) {
    const found = listed.find((path) => path.split(/[\\/]/).pop() === file);
    if (found) documents.push({ kind, path: found, listed: true });
    else if (slug) documents.push({ kind, path: `.spec/features/${slug}/${file}`, listed: false });
  }
  return documents;
}

/** The absolute path of a document: kept when absolute, else joined to the project path. */
export function documentPath(project: string, path: string): string {
  if (path.startsWith("/")) return path;
  return `${project.replace(/\/+$/, "")}/${path.replace(/^\/+/, "")}`;
}

/** The file's text with its own line endings and final newline; rejects when it cannot be read. */
export async function readDocument(path: string): Promise<string> {
  const content = await invokeCommand<FileContent | null>("file_read", { path });
  if (!content || typeof content.text !== "string" || !Number.isFinite(content.mtime)) throw new Error("resposta inválida");
  const eol = content.eol === "crlf" ? "\r\n" : "\n";
  const lines = content.text.split(/\r?\n/);
  if (lines.length > 1 && lines[lines.length - 1] === "") lines.pop();
  return lines.join(eol) + (content.finalNewline ? eol : "");
}
