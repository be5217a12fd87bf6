// Picks the phases document to build among the project's targets, or any file through the
// native dialog.
import { useEffect, useId, useState } from "react";
import { FieldBlock } from "../base/controls/FieldBlock";
import { pickFile } from "../base/adapter";
import { Button } from "../base/dialogs/Button";
import { Dialog } from "../base/dialogs/Dialog";
import { translate } from "../base/translate";
import type { BuildTarget } from "./build_targets";
import { INITIAL_TARGET_SORT, nextTargetSort, sortTargets, type TargetColumn, type TargetSort } from "./target_sort";
import { readDocPhases, type DocPhases } from "./use_doc_phases";
import { useHistory, useMetrics } from "../history";
import { targetDone } from "./target_progress";

const two = (n: number) => String(n).padStart(2, "0");

/** day/month/year hours:minutes of a modification time in milliseconds. */
function formatTargetDate(ms: number): string {
  const d = new Date(ms);
  return `${two(d.getDate())}/${two(d.getMonth() + 1)}/${d.getFullYear()} ${two(d.getHours())}:${two(d.getMinutes())}`;
}

function targetName(target: BuildTarget): string {
  return target.slug ?? translate("build.target.project");
}

export function BuildTargetsDialog({
  project,
  targets,
  current,
  busy,
  onChoose,
  onClose,
}: {
  project: string;
  targets: readonly BuildTarget[];
  current: string;
  busy: boolean;
  onChoose(doc: string): void;
  onClose(): void;
}) {
  const filterId = useId();
  const [filter, setFilter] = useState("");
  const [reads, setReads] = useState<Record<string, DocPhases>>({});
  useEffect(() => {
    let live = true;
    for (const target of targets) {
      readDocPhases(project, target.doc).then((read) => live && setReads((all) => ({ ...all, [target.doc]: read })));
    }
    return () => {
      live = false;
    };
  }, [project, targets]);
  const history = useHistory(project);
  const metrics = useMetrics(project);
  const progressOf = (doc: string, total: number): string => {
    const key = total === 1 ? "build.target.progress.one" : "build.target.progress";
    if (metrics.status === "error" || (!history.loading && !history.history)) return translate("build.target.progress.error", { total });
    if (metrics.status === "loading" || !metrics.dataset || !history.history) return translate("build.target.progress.loading", { total });
    const done = targetDone(doc, total, history.history.runs as Array<Record<string, unknown>>, metrics.dataset.phases);
    return translate(key, { done, total });
  };
  const [sort, setSort] = useState<TargetSort>(INITIAL_TARGET_SORT);
  const needle = filter.trim().toLowerCase();
  const matching = targets
    .filter((target) => !needle || targetName(target).toLowerCase().includes(needle) || target.doc.toLowerCase().includes(needle))
    .map((target) => ({ ...target, name: targetName(target), date: reads[target.doc]?.mtime ?? null }));
  const shown = sortTargets(matching, sort);
  const header = (column: TargetColumn, label: string) => (
    <th aria-sort={sort.column === column ? (sort.ascending ? "ascending" : "descending") : undefined}>
      <button type="button" className="link-button" onClick={() => setSort(nextTargetSort(sort, column))}>
        {label}
        {sort.column === column ? (sort.ascending ? " ▲" : " ▼") : ""}
      </button>
    </th>
  );
  const other = async () => {
    const chosen = await pickFile(translate("run.form.doc.dialog"), project, ["md", "txt"]);
    if (chosen) onChoose(chosen);
  };
  return (
    <Dialog title={translate("build.targets.title")} onClose={onClose} kind="build-targets" footer={<Button onClick={onClose}>{translate("build.targets.close")}</Button>}>
      <p className="text-12 text-2">{translate("build.targets.intro")}</p>
      <label htmlFor={filterId} className="text-12">
        {translate("build.targets.filter")}
      </label>
      <FieldBlock>
        <input id={filterId} className="input" value={filter} onChange={(event) => setFilter(event.target.value)} />
      </FieldBlock>
      {shown.length === 0 ? (
        <p className="text-12 text-3">{translate("build.targets.noMatch")}</p>
      ) : (
        <table className="build-targets text-12">
          <thead>
            <tr>
              {header("name", translate("build.targets.column.name"))}
              <th>{translate("build.targets.column.doc")}</th>
              <th />
              {header("date", translate("build.targets.column.date"))}
            </tr>
          </thead>
          <tbody>
            {shown.map((target) => {
              const read = reads[target.doc];
              let progress = "…";
              if (read?.error) progress = translate("build.target.error");
              else if (read?.phases) progress = progressOf(target.doc, read.phases.length);
              return (
                <tr key={target.doc} aria-selected={target.doc === current}>
                  <td>
                    <button type="button" className="link-button" disabled={busy} onClick={() => onChoose(target.doc)}>
                      {target.name}
                    </button>
                    {target.doc === current && <span className="text-11 text-3"> · {translate("build.target.selected")}</span>}
                  </td>
                  <td className="font-mono text-11">{target.doc}</td>
                  <td>{progress}</td>
                  <td>{target.date === null ? "—" : formatTargetDate(target.date)}</td>
                </tr>
              );
            })}
          </tbody>
        </table>
      )}
      <p className="text-11 text-3">{translate("build.targets.progressNote")}</p>
      <Button variant="ghost" onClick={() => void other()} reason={busy ? translate("run.reason.active") : null}>
        {translate("build.targets.other")}
      </Button>
    </Dialog>
  );
}
