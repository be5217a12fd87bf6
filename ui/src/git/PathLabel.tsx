// A file's path on one line, its name first and whole: when the room is short the folder after
// it gives way first (its middle, then the rest of it), and only a name wider than the whole room
// ends in "…". The whole path is in the tooltip.
import { pathParts } from "./path_parts";

interface Props {
  path: string;
  /** Whether the folder follows the name (a tree shows it in its own rows). */
  showFolder?: boolean;
  /** Classes of the whole label (its font). */
  className?: string;
  /** Classes of the folder (its tone and size). */
  folderClassName?: string;
}

export function PathLabel({ path, showFolder = true, className = "", folderClassName = "" }: Props) {
  const { name, head, tail } = pathParts(path);
  return (
    <span className={`path-label ${className}`} title={path}>
      <span className="path-label-name">{name}</span>
      {showFolder && tail !== "" && (
        <span className={`path-label-folder ${folderClassName}`}>
          {head !== "" && <span className="path-label-folder-head">{head}</span>}
          <span className="path-label-folder-tail">{tail}</span>
        </span>
      )}
    </span>
  );
}
