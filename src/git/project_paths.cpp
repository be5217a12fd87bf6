/*
 * Checks that a relative path stays inside a project: first its written form, then the root and
 * file with their links resolved. Reading goes through the same check but turns a refusal into an
 * absent value, so its callers cannot tell a missing file from a forbidden one.
 */
#include "git/project_paths.h"

#include "git/git_runner.h"
#include "platform/regular_file.h"

namespace korvane {

namespace fs = std::filesystem;

namespace {

// Walks both paths in step and succeeds once `outer` is used up: /a/proj holds /a/proj/x but not
// /a/project.
bool lies_within(const fs::path& inner, const fs::path& outer) {
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
    if (o->empty()) continue;  // a trailing separator
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}

}  // namespace

bool is_plain_relative(const std::string& rel) {
  const fs::path path(rel);
  if (rel.empty() || path.has_root_path() || rel.front() == '/') return false;
  // Whole components are compared, so `a..b` passes and `a/../b` does not.
  for (const auto& part : path)
    if (part == "..") return false;
  return true;
}

fs::path resolve_in_project(const std::string& root, const std::string& rel) {
  const std::string outside = "caminho `" + rel + "` fora do projeto";
  if (!is_plain_relative(rel)) throw GitError(outside);
  std::error_code error;
  // The root is resolved as well, because a root reached through a link would not match the
  // resolved file.
  const fs::path canonical_root = fs::canonical(root, error);
  if (error) throw GitError("arquivo `" + rel + "` inacessível: " + error.message());
  const fs::path canonical_file = fs::canonical(fs::path(root) / rel, error);
  if (error) throw GitError("arquivo `" + rel + "` inacessível: " + error.message());
  if (!lies_within(canonical_file, canonical_root)) throw GitError(outside);
  return canonical_file;
}

std::optional<std::string> read_project_file(const std::string& root, const std::string& rel) {
  try {
    resolve_in_project(root, rel);
  } catch (const GitError&) {
    return std::nullopt;
  }
  auto read = read_regular_file((fs::path(root) / rel).string());
  if (!read) return std::nullopt;
  return std::move(read.bytes);
}

}  // namespace korvane
