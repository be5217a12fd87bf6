/*
 * Picks a candidate path from the optional text and the base, canonicalizes it and checks that the
 * result is a directory, stopping with a message at the step that fails.
 */
#include "cli/resolve_folder.h"

#include "platform/canonical_path.h"
#include "util/white_space.h"

namespace korvane {

Result<std::filesystem::path> resolve_folder(const std::optional<std::string>& folder,
                                             const std::filesystem::path& base) {
  std::filesystem::path candidate = base;
  if (folder && !is_blank(*folder)) {
    const std::filesystem::path text(std::string(trim_white_space(*folder)));
    // With base `/a`, the text `b` gives `/a/b`, while `/c` replaces the base.
    candidate = text.is_absolute() ? text : base / text;
  }
  auto canonical = canonical_path(candidate);
  if (!canonical)
    return Result<std::filesystem::path>::failure("pasta `" + candidate.string() + "` não encontrada: " + canonical.error());
  if (!is_directory_at(*canonical))
    return Result<std::filesystem::path>::failure("`" + candidate.string() + "` não é uma pasta");
  return *canonical;
}

}  // namespace korvane
