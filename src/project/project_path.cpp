/*
 * Trims the text, resolves it to a canonical path, then checks that it is a folder, stopping at
 * the first failure; error texts quote the trimmed input, not the canonical path.
 */
#include "project/project_path.h"

#include "platform/canonical_path.h"
#include "util/white_space.h"

namespace korvane {

Result<std::filesystem::path> validate_project_path(const std::string& text) {
  const std::string trimmed(trim_white_space(text));
  if (trimmed.empty()) return Failure{"caminho do projeto vazio"};
  auto canonical = canonical_path(trimmed);
  if (!canonical) return Failure{"pasta `" + trimmed + "` inacessível: " + canonical.error()};
  if (!is_directory_at(*canonical)) return Failure{"`" + trimmed + "` não é uma pasta"};
  return canonical;
}

}  // namespace korvane
