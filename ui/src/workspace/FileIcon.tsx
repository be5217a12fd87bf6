// A tree or tab icon: a small glyph named by `data-icon`.
import { fileIconName, folderIconName } from "./file_icons";

const GLYPHS: Readonly<Record<string, string>> = {
  typescript: "TS",
  javascript: "JS",
  json: "{}",
  markdown: "M↓",
  css: "#",
  html: "<>",
  rust: "RS",
  shell: "$",
  config: "⚙",
  image: "▣",
  file: "·",
};

export function FileIcon({ name, folder, open = false }: { name: string; folder?: boolean; open?: boolean }) {
  const icon = folder ? folderIconName(open) : fileIconName(name);
  return (
    <span className="file-icon" data-icon={icon} aria-hidden="true">
      {folder ? (
        <svg width="14" height="14" viewBox="0 0 14 14">
          {open ? (
            <path d="M1.5 3.5h4l1.5 1.5h5v1.5h-8l-2 5z M3.5 6.5h9.5l-2 5h-9.5z" fill="none" stroke="currentColor" strokeWidth="1.1" />
          ) : (
            <path d="M1.5 3.5h4l1.5 1.5h5.5v6.5h-11z" fill="none" stroke="currentColor" strokeWidth="1.1" />
          )}
        </svg>
      ) : (
        GLYPHS[icon]
      )}
    </span>
  );
}
