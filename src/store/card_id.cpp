/*
 * Settles which card a new row belongs to by trying sources in turn: the given id, then the active
 * card preference of the project. A failed lookup ends the search with its own text.
 */
#include "store/card_id.h"

#include "store/prefs.h"
#include "util/white_space.h"

namespace korvane {

Result<std::optional<std::string>> resolve_card_id(Store& store, const std::string& project_path,
                                                   const std::optional<std::string>& given,
                                                   const WorktreeProjectLookup& worktree_project) {
  if (given && !is_blank(*given)) return std::optional<std::string>(std::string(trim_white_space(*given)));

  auto main_project = worktree_project(store, project_path);
  if (!main_project) return main_project.failure();
  const std::string& project = main_project->value_or(project_path);

  auto active_card = read_pref(store, "trello.activeCard:" + project);
  if (!active_card) return active_card.failure();
  const nlohmann::json& card = *active_card;
  // A missing, non-string or blank cardId means no card, not a failure, so the row can still be
  // recorded without one.
  if (!card.is_object()) return std::optional<std::string>();
  auto id = card.find("cardId");
  if (id == card.end() || !id->is_string() || is_blank(id->get<std::string>())) return std::optional<std::string>();
  return std::optional<std::string>(id->get<std::string>());
}

}  // namespace korvane
