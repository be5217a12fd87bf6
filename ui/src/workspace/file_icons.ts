// The icon name of a tree item: folders open or closed, files by their extension.

const BY_EXTENSION: Readonly<Record<string, string>> = {
  ts: "typescript",
  tsx: "typescript",
  js: "javascript",
  jsx: "javascript",
  mjs: "javascript",
  cjs: "javascript",
  json: "json",
  md: "markdown",
  css: "css",
  html: "html",
  rs: "rust",
  sh: "shell",
  bash: "shell",
  toml: "config",
  yaml: "config",
  yml: "config",
  png: "image",
  jpg: "image",
  jpeg: "image",
  gif: "image",
  svg: "image",
  webp: "image",
};

/** The text after the last dot, in small letters; none when the only dot opens the name. */
export function extensionOf(name: string): string | null {
  const dot = name.lastIndexOf(".");
  if (dot <= 0) return null;
  return name.slice(dot + 1).toLowerCase();
}

export function fileIconName(name: string): string {
  const extension = extensionOf(name);
  return (extension !== null && BY_EXTENSION[extension]) || "file";
}

export function folderIconName(open: boolean): string {
  return open ? "folder-open" : "folder";
}
