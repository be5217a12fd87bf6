#pragma once
// The persistent record of a worktree (one row of `worktrees`), the record the interface sees,
// and every statement on the table. Store errors come back as the operation's prefix followed
// by the database's text.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "store/store.h"
#include "util/result.h"

namespace korvane {

class WorktreeExecutions;

struct WorktreeRow {
  std::string id;
  std::string project_path;
  std::string path;
  std::string branch;
  std::string base_branch;
  std::string base_commit;
  std::string kind;
  std::optional<std::string> command;
  std::optional<std::string> execution_id;
  std::string status;
  std::optional<std::string> outcome;
  std::int64_t created_at = 0;
  std::optional<std::int64_t> ended_at;
};

Result<> worktree_insert(Store& store, const WorktreeRow& row);
Result<> worktree_set_status(Store& store, const std::string& id, const std::string& status);
// Sets the execution id (never null here) and, when given, the command.
Result<> worktree_set_execution(Store& store, const std::string& id, const std::string& execution_id,
                                const std::optional<std::string>& command);
// Forgets the path's executions; then, only when the row as read is `ativa`, marks it
// `concluida` with the outcome and end time. Answers whether a row changed.
Result<bool> worktree_finish(Store& store, WorktreeExecutions& executions, const WorktreeRow& row,
                             const std::string& outcome, std::int64_t ended_at);
Result<std::optional<WorktreeRow>> worktree_find_by_path(Store& store, const std::string& path);
Result<std::optional<WorktreeRow>> worktree_get(Store& store, const std::string& id);
// "Worktree `{id}` não encontrada." when there is no such row.
Result<WorktreeRow> worktree_get_or_missing(Store& store, const std::string& id);
Result<> worktree_delete(Store& store, const std::string& id);
Result<std::vector<WorktreeRow>> worktrees_list_rows(Store& store, const std::string& project_path);
// The main project of a worktree folder; none when there is no row or the store fails.
std::optional<std::string> worktree_project_of(Store& store, const std::string& path);
// The same, but a store error fails with the lookup's text ("worktrees find_by_path: ...").
Result<std::optional<std::string>> worktree_main_project(Store& store, const std::string& path);

// "Aguarde o fim da execução nesta worktree.": the answer to any change of a busy worktree.
inline constexpr const char* kWorktreeBusy = "Aguarde o fim da execução nesta worktree.";

// Whether the row's execution is reserved or running: status `ativa`, or its path among `running`.
bool worktree_is_busy(const WorktreeRow& row, const std::vector<std::string>& running);

// The record the worktree commands answer, keys in their fixed order. Fails on a kind, status
// or outcome outside its enumeration.
Result<nlohmann::ordered_json> worktree_record_from_row(const WorktreeRow& row, std::uint32_t commits_ahead,
                                                        std::uint32_t dirty_files, const std::optional<std::string>& orphan_cause);

}  // namespace korvane
