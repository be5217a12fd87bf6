/*
 * Creates, inspects and deletes folders of the attachments tree, judging each path by `lstat` so
 * that a link is never taken for the folder it points to. Creation goes from the base down and
 * demands a real directory owned by the effective user at each level. Deletion resolves the root
 * once, then recurses, and each entry must prove again that its parent lies within that root.
 */
#include "attachments/attachment_folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace korvane {
namespace {

std::string system_text(int error) { return std::strerror(error); }

Failure not_real(const std::filesystem::path& path) { return attachments_io_failure(path.string() + " não é um diretório real"); }

Failure foreign(const std::filesystem::path& path) { return attachments_io_failure(path.string() + " pertence a outro usuário"); }

// Creates `path` (mode 0700) when absent; then it must be a real folder owned by this user.
Result<> ensure_private_dir(const std::filesystem::path& path) {
  // An existing entry is accepted here whatever it is, because the checks below decide whether it
  // will do.
  if (::mkdir(path.c_str(), S_IRWXU) != 0 && errno != EEXIST) return attachments_io_failure(system_text(errno));
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return attachments_io_failure(system_text(errno));
  if (!S_ISDIR(info.st_mode)) return not_real(path);
  if (info.st_uid != ::geteuid()) return foreign(path);
  return {};
}

Result<> remove_entry(const std::filesystem::path& root, const std::filesystem::path& path) {
  if (!path.has_parent_path()) return Failure{"caminho sem pai"};
  std::error_code ec;
  // Only the parent is resolved, not the path itself: a link as last component has to be removed
  // as a link, not followed to its target.
  const auto parent = std::filesystem::canonical(path.parent_path(), ec);
  if (ec) return Failure{ec.message()};
  // Compares whole components, not text. For the root /a/b, a parent /a/b or /a/b/c passes, while
  // /a/bc fails at its last part. The root itself is refused as well, since its parent /a runs out
  // of parts first.
  auto inside = root.begin();
  for (auto part = parent.begin(); inside != root.end(); ++inside, ++part)
    if (part == parent.end() || *part != *inside) return Failure{"fora de korvane/attachments"};

  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return Failure{system_text(errno)};
  // Anything but a real directory is unlinked, so a link's target keeps its contents.
  if (S_ISLNK(info.st_mode) || !S_ISDIR(info.st_mode)) {
    if (::unlink(path.c_str()) != 0) return Failure{system_text(errno)};
    return {};
  }
  std::vector<std::filesystem::path> entries;
  for (std::filesystem::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(it->path());
  if (ec) return Failure{ec.message()};
  // Children go first because `rmdir` takes only an empty directory. The first failure stops here,
  // and what was already deleted stays deleted.
  for (const auto& entry : entries)
    if (auto removed = remove_entry(root, entry); !removed) return removed;
  if (::rmdir(path.c_str()) != 0) return Failure{system_text(errno)};
  return {};
}

}  // namespace

Result<Presence> presence_of(const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    // Only ENOENT means absent; a path that cannot be examined, for instance for lack of
    // permission, is a failure.
    if (errno == ENOENT) return Presence::Absent;
    return Failure{system_text(errno)};
  }
  if (!S_ISDIR(info.st_mode)) return Presence::Other;
  return info.st_uid == ::geteuid() ? Presence::RealDirectory : Presence::ForeignDirectory;
}

Result<> check_attachments_parents(const AttachmentsState& state) {
  // An absent level passes, so that a first use can go on to create it.
  for (const auto& path : {state.base(), state.korvane_dir(), state.root()}) {
    auto presence = presence_of(path);
    if (!presence) return attachments_io_failure(presence.error());
    if (*presence == Presence::Other) return not_real(path);
    if (*presence == Presence::ForeignDirectory) return foreign(path);
  }
  return {};
}

Result<std::filesystem::path> ensure_attachments_folder(const AttachmentsState& state, const std::string& id) {
  if (auto checked = check_attachments_parents(state); !checked) return checked.failure();
  const std::filesystem::path folder = state.root() / id;
  // From the base down, as `mkdir` makes a single level and needs its parent to exist.
  for (const auto& path : {state.base(), state.korvane_dir(), state.root(), folder})
    if (auto made = ensure_private_dir(path); !made) return made.failure();
  return folder;
}

Result<> remove_within_attachments(const std::filesystem::path& root, const std::filesystem::path& path) {
  std::error_code ec;
  const auto canonical_root = std::filesystem::canonical(root, ec);
  if (ec) return Failure{ec.message()};
  return remove_entry(canonical_root, path);
}

}  // namespace korvane
