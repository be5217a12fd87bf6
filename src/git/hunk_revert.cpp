/*
 * Puts the index's lines back over one region of a working-tree file. The outer function checks
 * the path and the file, reads the index and working texts, and hands both to a pure text step
 * that checks the hunk and builds the new content. Each check comes before the single write at the
 * end, so a refusal leaves the file as it was.
 */
#include "git/hunk_revert.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "git/diff_reader.h"
#include "git/git_runner.h"
#include "git/git_text.h"
#include "git/project_paths.h"
#include "git/repo_guards.h"
#include "platform/atomic_write.h"
#include "platform/regular_file.h"
#include "util/sha256.h"
#include "util/utf8.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

// Each piece keeps its '\n', so joining all pieces gives the text back byte for byte: "a\nb"
// yields "a\n" and "b", and an empty text yields no lines. The views point into the caller's text,
// which must outlive them.
std::vector<std::string_view> split_keeping_line_feeds(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::size_t size = end == std::string_view::npos ? text.size() : end + 1;
    lines.push_back(text.substr(0, size));
    text.remove_prefix(size);
  }
  return lines;
}

// Indexes without a bounds check, so callers must ensure `to` <= `lines.size()`; equal bounds give
// an empty string.
std::string joined(const std::vector<std::string_view>& lines, std::uint64_t from, std::uint64_t to) {
  std::string out;
  for (auto i = from; i < to; ++i) out += lines[i];
  return out;
}

bool is_sha256_hex(const std::string& text) {
  return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::string read_whole(const fs::path& file, const std::string& path) {
  auto read = read_regular_file(file.string());
  // Tested before the general failure below, so that a non-regular file gets its own message
  // instead of a system error text.
  if (read.status == RegularFileRead::Status::NotAFile) throw GitError("`" + path + "` não é um arquivo regular");
  if (!read) throw GitError("arquivo `" + path + "` inacessível: " + std::error_code(read.error, std::generic_category()).message());
  return std::move(read.bytes);
}

bool is_text(const std::string& bytes) { return bytes.find('\0') == std::string::npos && is_valid_utf8(bytes); }

}  // namespace

std::string apply_hunk_revert(const std::string& index_text, const std::string& working_text, const Hunk& hunk,
                              const std::string& path) {
  const auto a = split_keeping_line_feeds(index_text);
  const auto b = split_keeping_line_feeds(working_text);
  // This has to pass before `joined` runs. Equal bounds are allowed: an empty A range deletes the
  // working lines, an empty B range inserts at `from_b`.
  if (!(hunk.from_a <= hunk.to_a && hunk.to_a <= a.size() && hunk.from_b <= hunk.to_b && hunk.to_b <= b.size()))
    throw GitError("trecho inválido em " + path + ": índice [" + std::to_string(hunk.from_a) + ", " + std::to_string(hunk.to_a) +
                   ") de " + std::to_string(a.size()) + " linhas, working tree [" + std::to_string(hunk.from_b) + ", " +
                   std::to_string(hunk.to_b) + ") de " + std::to_string(b.size()) + " linhas");
  std::string expected = hunk.expected_sha256;
  // Upper-case digits are accepted from the caller, but the check below knows only lower case.
  std::transform(expected.begin(), expected.end(), expected.begin(), [](unsigned char c) { return std::tolower(c); });
  if (!is_sha256_hex(expected)) throw GitError("trecho inválido em " + path + ": expected_sha256 não é sha256 em hex");
  // Only the lines about to be replaced are hashed, so an edit elsewhere is carried into the
  // result if the range still holds the same text.
  if (sha256_hex(joined(b, hunk.from_b, hunk.to_b)) != expected) throw GitError("arquivo mudou: " + path);

  std::string result;
  result.reserve(index_text.size() + working_text.size());
  result += joined(b, 0, hunk.from_b);
  result += joined(a, hunk.from_a, hunk.to_a);
  result += joined(b, hunk.to_b, b.size());
  return result;
}

void revert_hunk(const std::string& root, const std::string& raw_path, const Hunk& hunk) {
  require_git_repo(root);
  const std::string path = trim_text(raw_path);
  if (path.empty()) throw GitError("caminho do arquivo vazio");
  resolve_in_project(root, path);
  const fs::path file = fs::path(root) / path;
  std::error_code error;
  // Does not follow a link, so a symbolic link is refused even when its target is a regular file.
  const auto status = fs::symlink_status(file, error);
  if (error) throw GitError("arquivo `" + path + "` inacessível: " + error.message());
  if (status.type() != fs::file_type::regular) throw GitError("`" + path + "` não é um arquivo regular");

  const auto index_text = show_blob(root, "", path);
  if (!index_text) throw GitError("`" + path + "` não está no índice (não rastreado ou em conflito)");
  const std::string working_text = read_whole(file, path);
  if (!is_text(*index_text) || !is_text(working_text)) throw GitError("arquivo binário: " + path);

  const std::string result = apply_hunk_revert(*index_text, working_text, hunk, path);
  if (auto failed = atomic_write_file(file.string(), result)) throw GitError("não foi possível gravar `" + path + "`: " + *failed);
}

}  // namespace korvane
