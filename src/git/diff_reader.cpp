/*
 * Turns git's output into the list of files a commit changed and into one file's patch with its
 * text before and after. Requests first pass the repository guard and have their hash or path
 * trimmed; then one git run gives the patch and others give the two sides. The patch and listing
 * runs throw on failure, while a side that cannot be read counts as missing. Commit sides refuse
 * binary content, whereas working-state sides have invalid UTF-8 repaired. Nothing is kept between
 * calls.
 */
#include "git/diff_reader.h"

#include <sstream>

#include "git/git_runner.h"
#include "git/git_text.h"
#include "git/project_paths.h"
#include "git/repo_guards.h"
#include "util/utf8.h"

namespace korvane {
namespace {

// Refuses only a blank hash; whether it names a commit is left to git.
std::string require_commit_hash(const std::string& hash) {
  std::string trimmed = trim_text(hash);
  if (trimmed.empty()) throw GitError("hash do commit vazio");
  return trimmed;
}

std::string require_path(const std::string& path) {
  std::string trimmed = trim_text(path);
  if (trimmed.empty()) throw GitError("caminho do arquivo vazio");
  return trimmed;
}

// Both tests are needed: a NUL byte is valid UTF-8, and text in another encoding may hold no NUL.
// The hash only serves the message.
std::string blob_text(std::string bytes, const std::string& path, const std::string& hash) {
  if (bytes.find('\0') != std::string::npos || !is_valid_utf8(bytes))
    throw GitError("arquivo binário: " + path + " em " + hash);
  return bytes;
}

// An empty rev gives ":./path", which git reads from the index. The "./" makes the path relative
// to root, which matters when root is a subfolder of the repository.
std::string show_text_or_empty(const std::string& root, const std::string& rev, const std::string& path) {
  try {
    const GitOutput output = run_git(root, {"show", rev + ":./" + path});
    return output.ok() ? decode(output.out) : std::string();
  } catch (const GitError&) {
    return {};
  }
}

std::string read_worktree_text(const std::string& root, const std::string& path) {
  return decode(read_project_file(root, path).value_or(""));
}

}  // namespace

nlohmann::ordered_json FileDiff::to_json() const {
  nlohmann::ordered_json out;
  out["patch"] = patch;
  out["before"] = before;
  out["after"] = after;
  return out;
}

// Returns raw bytes, so the caller can still tell binary from text, and none rather than an empty
// string, so a missing file differs from an empty one.
std::optional<std::string> show_blob(const std::string& root, const std::string& rev, const std::string& path) {
  try {
    GitOutput output = run_git(root, {"show", "--end-of-options", rev + ":./" + path});
    if (output.ok()) return std::move(output.out);
  } catch (const GitError&) {
  }
  return std::nullopt;
}

std::vector<CommitFile> parse_name_status(std::string_view output) {
  std::vector<std::string> tokens;
  // The output ends with a NUL, which leaves an empty last piece; it must not become a token,
  // since tokens[i][0] is read below.
  for (auto piece : split_at(output, '\0'))
    if (!piece.empty()) tokens.push_back(decode(piece));
  std::vector<CommitFile> files;
  // For the tokens M, a.c, R100, b.c, c.c the first round records a.c and moves to 2; the second
  // records c.c with old path b.c and moves to 5, the end.
  for (std::size_t i = 0; i < tokens.size();) {
    const char letter = tokens[i][0];
    // Only the first letter counts, because renames and copies carry a similarity score, as in
    // R100. They are followed by the old path and then the new one.
    const bool two_paths = letter == 'R' || letter == 'C';
    if (i + 1 >= tokens.size() || (two_paths && i + 2 >= tokens.size())) break;
    if (two_paths) {
      files.push_back({tokens[i + 2], FileChangeKind::Renomeado, tokens[i + 1]});
      i += 3;
    } else {
      files.push_back({tokens[i + 1], change_kind_from_letter(letter), std::nullopt});
      i += 2;
    }
  }
  return files;
}

nlohmann::ordered_json to_json(const std::vector<CommitFile>& files) {
  auto out = nlohmann::ordered_json::array();
  for (const auto& f : files) {
    nlohmann::ordered_json entry;
    entry["path"] = f.path;
    entry["kind"] = change_kind_slug(f.kind);
    entry["old_path"] = f.old_path ? nlohmann::ordered_json(*f.old_path) : nlohmann::ordered_json();
    out.push_back(std::move(entry));
  }
  return out;
}

std::vector<CommitFile> read_commit_files(const std::string& root, const std::string& raw_hash) {
  require_git_repo(root);
  const std::string hash = require_commit_hash(raw_hash);
  // An empty format drops the commit header, which would otherwise be parsed as tokens. Setting
  // log.showRoot lists a root commit's files whatever the user's configuration says, -m with
  // --first-parent gives a merge one plain list, and ^{commit} resolves an annotated tag to its
  // commit.
  const GitOutput output = run_git_checked(root, {"-c", "log.showRoot=true", "show", "--format=", "--no-color", "-m", "--first-parent",
                                                  "-M", "--name-status", "-z", "--end-of-options", hash + "^{commit}"});
  return parse_name_status(output.out);
}

FileDiff read_commit_diff(const std::string& root, const std::string& raw_hash, const std::string& raw_path,
                          const std::optional<std::string>& raw_old_path) {
  require_git_repo(root);
  const std::string hash = require_commit_hash(raw_hash);
  const std::string path = require_path(raw_path);
  std::optional<std::string> old_path;
  if (raw_old_path && !trim_text(*raw_old_path).empty()) old_path = trim_text(*raw_old_path);

  const GitOutput parents = run_git_checked(root, {"rev-list", "--parents", "-n", "1", "--end-of-options", hash});
  const auto lines = collect_lines(decode(parents.out));
  if (lines.empty()) throw GitError("commit `" + hash + "` não encontrado");
  std::istringstream words(lines.front());
  std::string commit, parent;
  // The line is the commit followed by its parents. From "c p1 p2" this takes c and p1, so a merge
  // is compared with its first parent; a root commit leaves parent empty.
  words >> commit >> parent;

  auto after_bytes = show_blob(root, commit, path);
  std::optional<std::string> before_bytes;
  const std::string& before_path = old_path ? *old_path : path;
  if (!parent.empty()) before_bytes = show_blob(root, parent, before_path);
  // One missing side is normal: an added file has no before, a deleted one no after.
  if (!after_bytes && !before_bytes) throw GitError("arquivo `" + path + "` não existe em " + hash + " nem no pai");

  FileDiff diff;
  if (before_bytes) diff.before = blob_text(std::move(*before_bytes), before_path, hash);
  if (after_bytes) diff.after = blob_text(std::move(*after_bytes), path, hash);
  GitArgs patch_args;
  if (parent.empty()) {
    patch_args = {"-c", "log.showRoot=true", "show", "--format=", "--no-color", "-M", "--end-of-options", commit, "--", path};
  } else {
    patch_args = {"diff", "--no-color", "-M", "--end-of-options", parent, commit, "--"};
    // Both paths must be given for -M to pair them; with the new path alone, git would show the
    // rename as an added file.
    if (old_path) patch_args.push_back(*old_path);
    patch_args.push_back(path);
  }
  diff.patch = decode(run_git_checked(root, patch_args).out);
  return diff;
}

std::string untracked_patch(const std::string& path, const std::string& text) {
  std::string patch = "diff --git a/" + path + " b/" + path + "\nnew file mode 100644\n--- /dev/null\n+++ b/" + path + "\n";
  if (text.empty()) return patch;
  // "a\nb\n" splits into a, b and an empty piece, which is dropped below to give the header +1,2.
  // "a\nb" also counts 2 lines but gets the no-newline marker.
  auto lines = split_at(text, '\n');
  const bool final_newline = text.back() == '\n';
  if (final_newline) lines.pop_back();
  patch += "@@ -0,0 +1," + std::to_string(lines.size()) + " @@\n";
  for (auto line : lines) {
    patch += '+';
    patch += line;
    patch += '\n';
  }
  if (!final_newline) patch += "\\ No newline at end of file\n";
  return patch;
}

FileDiff read_worktree_diff(const std::string& root, const std::string& raw_path, DiffMode mode) {
  require_git_repo(root);
  const std::string path = require_path(raw_path);
  FileDiff diff;
  switch (mode) {
    case DiffMode::Staged:
      diff.patch = decode(run_git_checked(root, {"diff", "--no-color", "--cached", "--", path}).out);
      diff.before = show_text_or_empty(root, "HEAD", path);
      diff.after = show_text_or_empty(root, "", path);
      break;
    case DiffMode::Unstaged:
      diff.patch = decode(run_git_checked(root, {"diff", "--no-color", "--", path}).out);
      diff.before = show_text_or_empty(root, "", path);
      diff.after = read_worktree_text(root, path);
      break;
    case DiffMode::Untracked:
      diff.after = read_worktree_text(root, path);
      // git diff prints nothing for an untracked file, so the patch is built from the text just
      // read.
      diff.patch = untracked_patch(path, diff.after);
      break;
  }
  return diff;
}

}  // namespace korvane
