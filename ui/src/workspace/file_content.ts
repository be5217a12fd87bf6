// A file as `file_read` answers it and `file_write` takes it back.

export interface FileContent {
  text: string;
  encoding: "utf8" | "utf8-bom" | "binary";
  eol: "lf" | "crlf";
  finalNewline: boolean;
  mtime: number;
  readonly: boolean;
}

/** A change of the file seen on disk: gone, or written at `mtime`. */
export interface ExternalChange {
  removed: boolean;
  mtime: number | null;
}
