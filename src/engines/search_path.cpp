#include "engines/search_path.h"

#include <cstdio>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <vector>

#include "engines/login_shell.h"
#include "platform/absolute_search_path.h"
#include "platform/environment.h"
#include "platform/threads.h"
#include "store/prefs.h"
#include "util/white_space.h"

namespace korvane {
namespace {

// A folder of the search path as written by hand: the white space around it and the quotes that
// enclose it are not part of the folder's name.
std::string_view search_folder_of_piece(std::string_view piece) {
  piece = trim_white_space(piece);
  while (!piece.empty() && piece.front() == '"') piece.remove_prefix(1);
  while (!piece.empty() && piece.back() == '"') piece.remove_suffix(1);
  return piece;
}

// The folders of a ':'-separated list that are fixed once cleaned, in their cleaned form: the core
// starts the assistants and their tools inside the project, where an empty, relative or
// working-folder entry would lead, and so would a piece handed on as written (` /usr/bin` is a
// folder named " " there).
std::vector<std::string_view> entries_of(std::string_view list) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find(':', start);
    if (end == std::string_view::npos) end = list.size();
    const std::string_view folder = search_folder_of_piece(list.substr(start, end - start));
    if (is_fixed_search_folder(folder)) out.push_back(folder);
    start = end + 1;
  }
  return out;
}

std::string joined(const std::vector<std::string_view>& entries) {
  std::string text;
  for (auto entry : entries) {
    if (!text.empty()) text += ':';
    text += entry;
  }
  return text;
}

std::string_view key_of(std::string_view entry) {
  while (!entry.empty() && entry.back() == '/') entry.remove_suffix(1);
  return entry;
}

}  // namespace

std::string merge_search_paths(std::optional<std::string_view> preferred, std::optional<std::string_view> process_path) {
  std::vector<std::string_view> candidates = entries_of(preferred.value_or(""));
  const std::vector<std::string_view> inherited = entries_of(process_path.value_or(""));
  if (candidates.empty()) return joined(inherited);
  candidates.insert(candidates.end(), inherited.begin(), inherited.end());
  std::vector<std::string_view> merged;
  std::unordered_set<std::string_view> seen;
  for (auto entry : candidates)
    if (seen.insert(key_of(entry)).second) merged.push_back(entry);
  return joined(merged);
}

std::optional<std::string> cached_search_path(Store& store) {
  auto cached = read_pref(store, kPathCacheKey);
  if (!cached || !cached->is_string()) return std::nullopt;
  // A cache stored by an earlier version may still hold relative entries, or entries as written.
  std::string text = joined(entries_of(cached->get<std::string>()));
  if (text.empty()) return std::nullopt;
  return text;
}

std::string effective_path(Store& store) {
  if (auto cached = cached_search_path(store)) return *cached;
  return env_text("PATH").value_or("");
}

Result<std::string> rebuild_search_path(Store& store, std::optional<std::string_view> preferred) {
  std::string merged = merge_search_paths(preferred, env_text("PATH"));
  if (auto stored = write_pref(store, kPathCacheKey, merged); !stored) return stored.failure();
  return merged;
}

Result<std::string> refresh_path_cache(Store& store, std::string* login_failure) {
  auto login_path = read_login_shell_path();
  if (!login_path) {
    // No entry from the login shell: the cache becomes the inherited PATH as it is, instead of
    // keeping what an earlier login shell gave.
    if (login_failure) *login_failure = login_path.error();
    return rebuild_search_path(store, std::nullopt);
  }
  return rebuild_search_path(store, *login_path);
}

void login_shell_path_thread(Store& store) {
  std::string login_failure;
  auto refreshed = refresh_path_cache(store, &login_failure);
  if (!login_failure.empty())
    std::fprintf(stderr, "[engines] PATH do login shell indisponível: %s\n", login_failure.c_str());
  if (!refreshed) std::fprintf(stderr, "[engines] PATH do login shell indisponível: %s\n", refreshed.error().c_str());
}

void start_login_shell_path_thread(std::shared_ptr<Store> store) {
  try {
    std::thread([store = std::move(store)] {
      set_thread_name("korvane-login-shell-path");
      login_shell_path_thread(*store);
    }).detach();
  } catch (const std::system_error&) {
  }
}

}  // namespace korvane
