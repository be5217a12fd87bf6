// The files whose changes would be lost, one per line with their full path as tooltip.
import { translate } from "../base/translate";
import { displayName } from "./path_rules";

export function UnsavedFileList({ files }: { files: readonly string[] }) {
  return (
    <ul className="close-list font-mono text-12" aria-label={translate("editor.unsaved.files")}>
      {files.map((path) => (
        <li key={path} title={path} data-path={path}>
          {displayName(path)}
        </li>
      ))}
    </ul>
  );
}
