/*
 * Splits a colon-separated search path, keeps the entries that name one folder wherever a program
 * runs, and puts the result in the process's `PATH`. Only the last function reads or changes the
 * environment; the splitting and the folder test work on their arguments. Dropped entries travel
 * with the kept ones, because they decide whether a `PATH` that is set gets rewritten, and they
 * fill the log line.
 */
#include "platform/absolute_search_path.h"

#include <algorithm>
#include <cstdlib>

#include <unistd.h>

namespace korvane {
namespace {

std::string quoted_list(const std::vector<std::string>& entries) {
  std::string text;
  for (const auto& entry : entries) {
    if (!text.empty()) text += ", ";
    text += "\"" + entry + "\"";
  }
  return text;
}

// How the folders walked so far end: `/proc/<process>/cwd` (or `/proc/<process>/task/<thread>/cwd`)
// is a process's working folder; `.../root` is its root folder, from where the walk starts over.
enum class ProcLink { None, WorkingFolder, Root };

// Needs at least one name in `walked`. The count fixes the position: proc, self, cwd are 3 names;
// proc, self, task, 7, cwd are 5.
ProcLink proc_link_at_end(const std::vector<std::string_view>& walked) {
  const std::size_t n = walked.size();
  const bool process_link = walked[0] == "proc" && (n == 3 || (n == 5 && walked[2] == "task"));
  if (!process_link) return ProcLink::None;
  if (walked.back() == "cwd") return ProcLink::WorkingFolder;
  if (walked.back() == "root") return ProcLink::Root;
  return ProcLink::None;
}

}  // namespace

bool is_fixed_search_folder(std::string_view entry) {
  if (entry.empty() || entry.front() != '/') return false;
  // Walks the names as the kernel would, without following links: `..` steps back a name.
  std::vector<std::string_view> walked;
  std::size_t start = 0;
  while (start < entry.size()) {
    const std::size_t end = std::min(entry.find('/', start), entry.size());
    const std::string_view name = entry.substr(start, end - start);
    start = end + 1;
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      if (!walked.empty()) walked.pop_back();
      continue;
    }
    walked.push_back(name);
    switch (proc_link_at_end(walked)) {
      case ProcLink::WorkingFolder: return false;
      // Later names count from the root again, so `/proc/self/root/proc/1/cwd` is still caught:
      // after the clear, proc, 1, cwd are again 3 names.
      case ProcLink::Root: walked.clear(); break;
      case ProcLink::None: break;
    }
  }
  return true;
}

std::string system_search_path() {
  const std::size_t size = ::confstr(_CS_PATH, nullptr, 0);
  if (size == 0) return "/bin:/usr/bin";
  std::string path(size, '\0');
  ::confstr(_CS_PATH, path.data(), size);
  // The size confstr answers counts the terminating zero, which must not stay in the string.
  path.resize(size - 1);
  return path;
}

AbsoluteSearchPath absolute_search_path(std::optional<std::string_view> search_path) {
  AbsoluteSearchPath result;
  if (!search_path) {
    result.path = system_search_path();
    return result;
  }
  std::size_t start = 0;
  // `<=` lets a trailing colon give its empty entry: for `/bin:` the second pass starts at 5, the
  // size, and drops it. An empty `PATH` gives one empty entry the same way.
  while (start <= search_path->size()) {
    const std::size_t end = std::min(search_path->find(':', start), search_path->size());
    const std::string entry(search_path->substr(start, end - start));
    start = end + 1;
    if (!is_fixed_search_folder(entry)) {
      result.dropped.push_back(entry);
      continue;
    }
    if (!result.path.empty()) result.path += ':';
    result.path += entry;
  }
  if (result.path.empty()) result.path = system_search_path();
  return result;
}

std::optional<std::string> keep_absolute_search_path() {
  const char* inherited = std::getenv("PATH");
  const AbsoluteSearchPath kept =
      absolute_search_path(inherited ? std::optional<std::string_view>(inherited) : std::nullopt);
  if (inherited && kept.dropped.empty()) return std::nullopt;
  ::setenv("PATH", kept.path.c_str(), 1);
  if (!inherited) return "PATH ausente: usando \"" + kept.path + "\"";
  return "PATH sem entradas vazias ou relativas: removidas " + quoted_list(kept.dropped) + "; usando \"" +
         kept.path + "\"";
}

}  // namespace korvane
