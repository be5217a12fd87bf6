/*
 * Hashes a project path after resolving it, so spellings that resolve alike hash alike.
 */
#include "util/project_hash.h"

#include "platform/canonical_path.h"
#include "util/sha256.h"

namespace korvane {

std::string project_hash(const std::string& path) {
  auto canonical = canonical_path(path);
  return sha256_hex(canonical ? canonical->string() : path);
}

}  // namespace korvane
