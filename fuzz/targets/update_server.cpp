// What the update server hands over: its JSON answer, a package's signature text checked
// against a public key, and the package's entries unpacked under a folder. The first byte
// picks the reader.
//
// Signature input: the key text, a NUL, the signature text, a NUL, the package bytes.
// Entry input: one entry a line, "<kind> <path>" or "<kind> <path> <link target>" with kind
// f (file), d (folder), l (symbolic link), h (hard link), p (pipe); the archive is packed here
// with libarchive and unpacked by the installer's own extraction.
// Archive input: the bytes of a .tar.gz (or plain tar) as they are.
#include <archive.h>
#include <archive_entry.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "fuzz_input.h"
#include "platform/archive_extract.h"
#include "updater/package_signature.h"
#include "updater/semantic_version.h"
#include "updater/update_check.h"

using namespace korvane;
namespace fs = std::filesystem;

namespace {

// A scratch folder in memory (tmpfs): unpacking syncs every file it writes.
const fs::path& scratch() {
  static const fs::path dir = [] {
    const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    fs::path made = base / ("korvane-fuzz-update-" + std::to_string(::getpid()));
    fs::create_directories(made);
    return made;
  }();
  return dir;
}

void write_file(const fs::path& file, std::string_view bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void manifest(std::string_view body) {
  const auto read = read_update_manifest(std::string(body), "2.0.0");
  if (read && *read) KORVANE_FUZZ_CHECK(parse_semantic_version((*read)->version).has_value());
}

void signature(fuzz::FuzzInput& input) {
  const auto key = parse_signing_key(std::string(input.until('\0')));
  const std::string signature_text(input.until('\0'));
  if (!key) return;
  const fs::path package = scratch() / "package.tar.gz";
  write_file(package, input.rest());
  (void)verify_package_signature(package, signature_text, *key);
}

std::string pack(std::string_view lines) {
  std::string packed;
  struct archive* writer = archive_write_new();
  archive_write_add_filter_gzip(writer);
  archive_write_set_format_pax_restricted(writer);
  archive_write_open(
      writer, &packed, nullptr,
      [](struct archive*, void* out, const void* buffer, size_t length) -> la_ssize_t {
        static_cast<std::string*>(out)->append(static_cast<const char*>(buffer), length);
        return static_cast<la_ssize_t>(length);
      },
      nullptr);
  for (const std::string& line : fuzz::split_all(lines, '\n')) {
    if (line.size() < 3) continue;
    const std::vector<std::string> parts = fuzz::split_all(std::string_view(line).substr(2), ' ');
    struct archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, parts[0].c_str());
    archive_entry_set_perm(entry, 0644);
    const std::string target = parts.size() > 1 ? parts[1] : "";
    switch (line[0]) {
      case 'd': archive_entry_set_filetype(entry, AE_IFDIR); archive_entry_set_perm(entry, 0755); break;
      case 'l': archive_entry_set_filetype(entry, AE_IFLNK); archive_entry_set_symlink(entry, target.c_str()); break;
      case 'h': archive_entry_set_filetype(entry, AE_IFREG); archive_entry_set_hardlink(entry, target.c_str()); break;
      case 'p': archive_entry_set_filetype(entry, AE_IFIFO); break;
      default: archive_entry_set_filetype(entry, AE_IFREG); archive_entry_set_size(entry, static_cast<la_int64_t>(target.size()));
    }
    archive_write_header(writer, entry);
    if (line[0] == 'f') archive_write_data(writer, target.data(), target.size());
    archive_entry_free(entry);
  }
  archive_write_close(writer);
  archive_write_free(writer);
  return packed;
}

// Unpacks into an empty folder beside a sentinel; nothing may appear outside that folder.
void unpack(std::string_view archive_bytes) {
  const fs::path root = scratch() / "unpack";
  fs::remove_all(root);
  const fs::path destination = root / "into";
  fs::create_directories(destination);
  write_file(scratch() / "package.tar.gz", archive_bytes);
  (void)extract_tar_gz(scratch() / "package.tar.gz", destination);
  std::size_t beside = 0;
  for (const auto& entry : fs::directory_iterator(root)) beside += entry.path() != destination;
  KORVANE_FUZZ_CHECK(beside == 0);
  for (const auto& entry : fs::directory_iterator(scratch()))
    KORVANE_FUZZ_CHECK(entry.path() == root || entry.path() == scratch() / "package.tar.gz");
  fs::remove_all(root);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  switch (input.byte() % 4) {
    case 0: manifest(input.rest()); break;
    case 1: signature(input); break;
    case 2: unpack(pack(input.rest())); break;
    case 3: unpack(input.rest()); break;
  }
  return 0;
}
