// `git worktree list --porcelain` output.
#include "worktree/worktree_scan.h"

// The whole input is parsed as one text; the result itself is not compared.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)korvane::parse_worktree_list(text);
  return 0;
}
