// The git tab's section "Histórico de commits": the builds switch and search toggle in its header,
// the commit history fed from the git slice in its body.
import { useState } from "react";
import { useUiState } from "../base/store";
import { translate } from "../base/translate";
import { CommitHistory } from "./CommitHistory";
import { loadMoreLog } from "./git_refresh";
import { selectCommit } from "./git_actions";
import { joinRoot, selectCommitFile } from "./git_selection";
import type { BoardCard } from "./history_model";
import { openFile } from "../workspace";
import { setSidebarTab } from "../base/navigation";
import { GitSection } from "./StatusTree";
import { changePanelLayout } from "./panel_layout";

export function CommitHistorySection({ root }: { root: string }) {
  const git = useUiState((state) => state.git);
  const expanded = useUiState((state) => state.ui.gitSections.graph);
  const showBuilds = useUiState((state) => state.ui.gitShowBuilds);
  const [search, setSearch] = useState<string | null>(null);
  const cards = useUiState((state) => (state.trello.board as { cards?: BoardCard[] } | null)?.cards ?? null);
  const actions = (
    <>
      <button
        type="button"
        role="switch"
        aria-checked={showBuilds}
        aria-label={translate("git.log.showBuilds")}
        title={translate("git.log.showBuilds")}
        className="git-chip-button text-11"
        onClick={() => changePanelLayout(root, (layout) => ({ ...layout, showBuilds: !layout.showBuilds }))}
      >
        {translate("git.log.builds")}
      </button>
      <button
        type="button"
        className="git-icon-button"
        aria-pressed={search !== null}
        aria-label={translate("git.log.search")}
        title={translate("git.log.search")}
        onClick={() => setSearch((current) => (current === null ? "" : null))}
      >
        ⌕
      </button>
    </>
  );
  return (
    <GitSection
      title={translate("git.section.history")}
      expanded={expanded}
      onToggle={() => changePanelLayout(root, (layout) => ({ ...layout, sections: { ...layout.sections, graph: !layout.sections.graph } }))}
      actions={actions}
      testId="git-section-history"
    >
      <CommitHistory
        entries={git.log}
        now={Date.now()}
        selected={git.commitSelected}
        files={git.commitFiles}
        filesError={git.commitFilesError}
        openFile={git.commitFile}
        current={git.branches && !git.branches.detached ? git.branches.current : null}
        upstream={git.branches?.upstream ?? null}
        showBuilds={showBuilds}
        search={search}
        onSearch={setSearch}
        exhausted={git.logExhausted}
        onSelect={(hash) => void selectCommit(root, hash)}
        onSelectFile={(hash, path, oldPath) => selectCommitFile(root, hash, path, oldPath)}
        onLoadMore={() => void loadMoreLog(root)}
        cards={cards}
        onOpenSpec={(slug) => {
          openFile(joinRoot(root, `.spec/features/${slug}/SPEC.md`));
          setSidebarTab("files");
        }}
      />
    </GitSection>
  );
}
