// The phases of a phases document of the project, read with `file_read` and parsed.
import { useEffect, useState } from "react";
import { invokeCommand } from "../base/adapter";
import { parsePhases, type DocumentPhase } from "./parse_phases";

export interface DocPhases {
  phases: DocumentPhase[] | null;
  mtime: number | null;
  error: boolean;
}

export function docPath(project: string, doc: string): string {
  return doc.startsWith("/") ? doc : `${project}/${doc.replace(/^\.\//, "")}`;
}

export async function readDocPhases(project: string, doc: string): Promise<DocPhases> {
  try {
    const content = await invokeCommand<{ text?: unknown; mtime?: unknown } | null>("file_read", { path: docPath(project, doc) });
    return {
      phases: parsePhases(typeof content?.text === "string" ? content.text : ""),
      mtime: typeof content?.mtime === "number" ? content.mtime : null,
      error: false,
    };
  } catch {
    return { phases: null, mtime: null, error: true };
  }
}

/** Null while reading. */
export function useDocPhases(project: string | null, doc: string | null): DocPhases | null {
  const [read, setRead] = useState<{ key: string; value: DocPhases } | null>(null);
  const key = `${project}\0${doc}`;
  useEffect(() => {
    if (!project || !doc) return;
    let live = true;
    readDocPhases(project, doc).then((value) => live && setRead({ key, value }));
    return () => {
      live = false;
    };
  }, [project, doc, key]);
  return read?.key === key ? read.value : null;
}
