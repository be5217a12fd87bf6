#include "platform/archive_extract.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane {
namespace {

namespace fs = std::filesystem;

using ArchivePtr = std::unique_ptr<struct archive, int (*)(struct archive*)>;

// The entry's path without a leading "./", or none when it is absolute, climbs with "..", or is
// empty.
std::optional<fs::path> safe_relative(const char* name) {
  if (name == nullptr) return std::nullopt;
  std::string text = name;
  while (text.rfind("./", 0) == 0) text.erase(0, 2);
  while (!text.empty() && text.back() == '/') text.pop_back();
  if (text.empty() || text == "." || text[0] == '/') return std::nullopt;
  const fs::path path(text);
  for (const auto& part : path)
    if (part == "..") return std::nullopt;
  return path;
}

// A count with its thousands grouped the Portuguese way: 20000 as "20.000".
std::string count_text(std::uint64_t count) {
  std::string digits = std::to_string(count);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<std::size_t>(at), ".");
  return digits;
}

// A size in whole GiB when it is one ("1 GiB"), else in bytes.
std::string size_text(std::uint64_t bytes) {
  constexpr std::uint64_t kGiB = 1024ull * 1024 * 1024;
  if (bytes >= kGiB && bytes % kGiB == 0) return count_text(bytes / kGiB) + " GiB";
  return count_text(bytes) + " bytes";
}

// The mode an entry is written with: its own, without setuid, setgid or sticky bits (a program
// that runs as whoever owns it, a folder that gives its files its group) and without write
// permission for the group and others (anyone could change the programs). A folder keeps its
// owner's read, write and search bits whatever it says: one its owner cannot write or search
// could not be removed again by this program.
mode_t unpacked_mode(mode_t packed, bool folder) {
  const mode_t mode = packed & (S_IRWXU | S_IRGRP | S_IXGRP | S_IROTH | S_IXOTH);
  return folder ? mode | S_IRWXU : mode;
}

void sync_path(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

std::string archive_message(struct archive* a) {
  const char* text = archive_error_string(a);
  return text ? text : "erro desconhecido";
}

bool out_of_space(int error) { return error == ENOSPC || error == EDQUOT; }

// The declared sizes of the entries after the current one, added to `bytes` up to just past the
// limit; the data of each is skipped, not unpacked.
std::uint64_t with_remaining_sizes(struct archive* reader, std::uint64_t bytes, std::uint64_t limit) {
  struct archive_entry* entry = nullptr;
  while (bytes <= limit && archive_read_next_header(reader, &entry) == ARCHIVE_OK) {
    const la_int64_t declared = archive_entry_size(entry);
    if (declared > 0) bytes += static_cast<std::uint64_t>(declared);
  }
  return bytes;
}

}  // namespace

Result<> extract_tar_gz(const fs::path& archive_file, const fs::path& destination, const ExtractLimits& limits,
                        ExtractNoSpace* no_space) {
  ArchivePtr reader(archive_read_new(), archive_read_free);
  archive_read_support_filter_gzip(reader.get());
  archive_read_support_format_tar(reader.get());
  if (archive_read_open_filename(reader.get(), archive_file.c_str(), 1 << 16) != ARCHIVE_OK)
    return Failure{"pacote ilegível: " + archive_message(reader.get())};

  ArchivePtr writer(archive_write_disk_new(), archive_write_free);
  // Entries are written under the destination's absolute path, checked above for the rest;
  // libarchive still refuses to write through a link or a ".." of its own.
  archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                   ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_NO_OVERWRITE);
  std::vector<fs::path> written;
  std::uint64_t entries = 0;
  std::uint64_t bytes = 0;
  struct archive_entry* entry = nullptr;
  // A write the writer refused: a full disk also says what the whole archive needs.
  const auto refused = [&](const std::string& what) -> Result<> {
    const int error = archive_errno(writer.get());
    const std::string text = "não foi possível extrair" + what + ": " + archive_message(writer.get());
    if (no_space && out_of_space(error)) *no_space = ExtractNoSpace{error, with_remaining_sizes(reader.get(), bytes, limits.max_bytes)};
    return Failure{text};
  };
  while (true) {
    const int status = archive_read_next_header(reader.get(), &entry);
    if (status == ARCHIVE_EOF) break;
    if (status != ARCHIVE_OK && status != ARCHIVE_WARN) return Failure{"pacote ilegível: " + archive_message(reader.get())};
    if (++entries > limits.max_entries)
      return Failure{"o pacote tem mais de " + count_text(limits.max_entries) + " entradas"};
    const char* name = archive_entry_pathname(entry);
    auto relative = safe_relative(name);
    if (!relative) {
      if (name && (std::string(name) == "." || std::string(name) == "./")) continue;  // the folder itself
      return Failure{"pacote com caminho recusado: " + std::string(name ? name : "")};
    }
    // A link, read alone, cannot tell where it leads once other links are unpacked beside it;
    // release packages hold none.
    const mode_t type = archive_entry_filetype(entry);
    if (type == AE_IFLNK || archive_entry_hardlink(entry) != nullptr) return Failure{"o pacote contém links"};
    if (type != AE_IFREG && type != AE_IFDIR) return Failure{"pacote com arquivo especial: " + relative->string()};
    // The declared size bounds what the entry's data can unpack to, holes of a sparse file included.
    const la_int64_t declared = archive_entry_size(entry);
    if (declared > 0) bytes += static_cast<std::uint64_t>(declared);
    if (bytes > limits.max_bytes) return Failure{"o pacote se expande além de " + size_text(limits.max_bytes)};
    const fs::path target = destination / *relative;
    archive_entry_set_pathname(entry, target.c_str());
    archive_entry_set_perm(entry, unpacked_mode(archive_entry_perm(entry), type == AE_IFDIR));
    if (archive_write_header(writer.get(), entry) != ARCHIVE_OK) return refused(" " + relative->string());
    if (archive_entry_size(entry) > 0) {
      const void* block = nullptr;
      size_t size = 0;
      la_int64_t offset = 0;
      int r = ARCHIVE_OK;
      while ((r = archive_read_data_block(reader.get(), &block, &size, &offset)) == ARCHIVE_OK) {
        if (archive_write_data_block(writer.get(), block, size, offset) != ARCHIVE_OK) return refused(" " + relative->string());
      }
      if (r != ARCHIVE_EOF) return Failure{"pacote ilegível: " + archive_message(reader.get())};
    }
    if (archive_write_finish_entry(writer.get()) != ARCHIVE_OK) return refused(" " + relative->string());
    written.push_back(target);
  }
  if (archive_write_close(writer.get()) != ARCHIVE_OK) return refused("");
  for (const auto& path : written) sync_path(path);
  sync_path(destination);
  return {};
}

}  // namespace korvane
