/*
 * Turns an uploaded image into a stored PNG, and describes or reads files named by a path. A save
 * checks the id, converts the body, then under the state's save mutex makes the folder, lists its
 * names, picks a free one and writes through a temporary file. The mutex must span listing to
 * rename, because the choice of name rests on what the listing saw. A preview tests the extension,
 * then the metadata check shared with inspection, then does a bounded read.
 */
#include "attachments/attachment_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "attachments/attachment_folders.h"
#include "attachments/file_names.h"
#include "attachments/image_intake.h"
#include "platform/regular_file.h"
#include "util/utf8.h"

namespace korvane {
namespace {

using Code = AttachmentsError::Code;

std::string system_text(int error) { return std::strerror(error); }

// Builds the set anew from disk on each call, so names left by earlier runs count as taken. An
// error part way discards the partial list, since a missing name could lead to an overwrite.
Result<std::set<std::string>> taken_names(const std::filesystem::path& folder) {
  std::set<std::string> taken;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    taken.insert(repair_utf8(it->path().filename().string()));
  if (ec) return attachments_io_failure(ec.message());
  return taken;
}

// Writes the bytes beside the target, flushes them and renames them into place.
Result<> write_into_place(const std::filesystem::path& target, const std::string& bytes) {
  const std::filesystem::path part = target.string() + ".part";
  // O_TRUNC reuses a leftover part file, and O_NOFOLLOW makes the open fail when a link sits at
  // that name.
  const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return attachments_io_failure(system_text(errno));
  std::size_t written = 0;
  // The first error is kept here, because close and unlink below may change errno.
  int error = 0;
  while (written < bytes.size() && error == 0) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    // EINTR changes neither error nor written, so the loop tries the same bytes again; a short
    // write moves on by n.
    if (n < 0 && errno != EINTR) error = errno;
    if (n > 0) written += static_cast<std::size_t>(n);
  }
  // Flushing before the rename keeps the final name from pointing at data still unwritten after a
  // crash.
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (error == 0 && ::rename(part.c_str(), target.c_str()) != 0) error = errno;
  ::close(fd);
  if (error == 0) return {};
  ::unlink(part.c_str());
  return attachments_io_failure(system_text(error));
}

bool has_image_extension(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  if (extension.empty()) return false;
  extension.erase(0, 1);
  // Lowers ASCII letters only, whatever the locale: 'P' (80) becomes 'p' (112), so "Foto.PNG"
  // matches "png".
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  for (const char* known : {"png", "jpg", "jpeg", "gif", "webp"})
    if (extension == known) return true;
  return false;
}

}  // namespace

Result<SavedAttachment> save_pasted_attachment(AttachmentsState& state, const std::string& attachments_id,
                                               const std::optional<std::string>& suggested_name, const std::string& body) {
  if (!is_valid_attachments_id(attachments_id)) return attachments_failure(Code::InvalidId);
  auto png = png_from_upload(body);
  if (!png) return attachments_failure(Code::InvalidImage);
  // The limit applies to the converted PNG, not the upload, as a small JPEG can grow; exactly
  // 20,971,520 bytes still pass.
  if (png->size() > kMaxAttachmentBytes) return attachments_failure(Code::TooLarge);

  std::lock_guard serialised(state.save_mutex());
  auto folder = ensure_attachments_folder(state, attachments_id);
  if (!folder) return folder.failure();
  auto taken = taken_names(*folder);
  if (!taken) return taken.failure();
  const std::string name = sanitize_file_name(paste_file_name(suggested_name), "paste", *taken);
  auto target = path_within(*folder, name);
  if (!target) return attachments_io_failure("destino fora do diretório de anexos");
  if (auto written = write_into_place(*target, *png); !written) return written.failure();
  return SavedAttachment{name, target->string()};
}

Result<AttachmentInfo> read_attachment_file(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return attachments_failure(Code::NotFound);
    return attachments_io_failure(system_text(errno));
  }
  if (S_ISDIR(info.st_mode)) return attachments_failure(Code::NotAFile);
  if (static_cast<std::uintmax_t>(info.st_size) > kMaxAttachmentBytes) return attachments_failure(Code::TooLarge);
  const std::string name = std::filesystem::path(path).filename().string();
  return AttachmentInfo{name.empty() ? path : name, path, static_cast<std::uintmax_t>(info.st_size),
                        has_image_extension(path)};
}

Result<std::string> preview_attachment(const std::string& path) {
  if (!has_image_extension(path)) return attachments_failure(Code::NotAnImage);
  // The info itself is unused; the call is made for its distinct failures, such as not_found,
  // before the file is opened.
  auto info = read_attachment_file(path);
  if (!info) return info.failure();
  // What is read is what was opened: a regular file, never more than the limit, so neither a
  // pipe, a device nor a file that grew since the check can hold or flood the call.
  auto read = read_regular_file(path, kMaxAttachmentBytes);
  switch (read.status) {
    case RegularFileRead::Status::Read:
      return std::move(read.bytes);
    case RegularFileRead::Status::NotAFile:
      return attachments_failure(Code::NotAFile);
    case RegularFileRead::Status::TooLarge:
      return attachments_failure(Code::TooLarge);
    case RegularFileRead::Status::Failed:
      break;
  }
  return attachments_io_failure(system_text(read.error));
}

}  // namespace korvane
