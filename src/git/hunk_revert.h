#pragma once
// Discarding one change of one file: the lines the index holds for one region are put back in
// the working-tree file, the rest of the file untouched.

#include <cstdint>
#include <string>

namespace korvane {

// A region of the index version (A) and of the working-tree version (B), as half-open line
// ranges, with the SHA-256 (hexadecimal) of the working-tree lines the caller saw.
struct Hunk {
  std::uint64_t from_a = 0, to_a = 0, from_b = 0, to_b = 0;
  std::string expected_sha256;
};

// The working text with lines [from_b, to_b) replaced by the index lines [from_a, to_a).
// Lines keep their line feeds (the last may lack one); carriage returns are content. Refuses
// a range beyond either text, a malformed hash, and working lines whose hash differs.
std::string apply_hunk_revert(const std::string& index_text, const std::string& working_text, const Hunk& hunk,
                              const std::string& path);

// Reverts `hunk` of `path` (relative to `root`) in the working tree. Only a regular tracked
// text file inside the project is written, once, atomically, with its mode kept; the index is
// never touched.
void revert_hunk(const std::string& root, const std::string& path, const Hunk& hunk);

}  // namespace korvane
