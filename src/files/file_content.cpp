/*
 * Loads a file for the editor and saves it back. A read checks the path, fetches the bytes under a
 * size limit, decodes them and adds the write time and read-only flag; to_json turns the result
 * into JSON. from_json checks the options for a save, which write_file_content uses to encode the
 * text before replacing the file. Reading and writing report trouble as a Failure, while from_json
 * throws.
 */
#include "files/file_content.h"

#include <cerrno>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/project_paths.h"
#include "platform/atomic_write.h"
#include "platform/regular_file.h"

namespace korvane {
namespace {

std::string cannot_read(const std::string& path, const std::string& why) {
  return "não foi possível ler `" + path + "`: " + why;
}

// Drops what is below a millisecond: 5 s and 1999999 ns give 5001. Times before 1970 become 0.
std::int64_t unix_ms(const struct stat& st) {
  if (st.st_mtim.tv_sec < 0) return 0;
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
}

// The mode bits are tested too because root passes the access check even on a file with mode 0444,
// which should still count as read-only. AT_EACCESS asks for the effective user, the one a write
// would run as.
bool writable(const std::string& path, const struct stat& st) {
  return (st.st_mode & 0222) != 0 && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

template <class T>
T required(const nlohmann::json& value, const char* key, std::optional<T> (*parse)(const nlohmann::json&),
           const char* expected) {
  const auto found = value.find(key);
  if (found == value.end()) throw std::invalid_argument(std::string("missing field `") + key + "`");
  auto parsed = parse(*found);
  if (!parsed) throw std::invalid_argument("unknown variant " + found->dump() + ", expected one of " + expected);
  return *parsed;
}

}  // namespace

nlohmann::ordered_json to_json(const FileContent& content) {
  nlohmann::ordered_json json;
  json["text"] = content.decoded.text;
  json["encoding"] = content.decoded.encoding;
  json["eol"] = content.decoded.eol;
  json["finalNewline"] = content.decoded.final_newline;
  json["mtime"] = content.mtime_ms;
  json["readonly"] = content.readonly;
  return json;
}

void from_json(const nlohmann::json& value, WriteOptions& options) {
  if (!value.is_object()) throw std::invalid_argument("invalid type: " + std::string(value.type_name()) + ", expected struct WriteOptions");
  // Fields are stored one by one, so a throw on a later field leaves the earlier ones already set
  // in `options`.
  options.encoding = required<TextEncoding>(value, "encoding", text_encoding_from, "`utf8`, `utf8-bom`, `binary`");
  options.eol = required<LineEnding>(value, "eol", line_ending_from, "`lf`, `crlf`");
  const auto final_newline = value.find("finalNewline");
  if (final_newline == value.end()) throw std::invalid_argument("missing field `finalNewline`");
  if (!final_newline->is_boolean())
    throw std::invalid_argument("invalid type: " + std::string(final_newline->type_name()) + ", expected a boolean");
  options.final_newline = final_newline->get<bool>();
}

Result<FileContent> read_file_content(const std::string& path) {
  struct stat st {};
  // c_str() ends at the first NUL, so without this test stat would look at a shorter path than the
  // one given.
  if (path.find('\0') != std::string::npos) return Failure{cannot_read(path, system_message(EINVAL))};
  if (::stat(path.c_str(), &st) != 0) return Failure{cannot_read(path, system_message(errno))};
  if (!S_ISREG(st.st_mode)) return Failure{"`" + path + "` não é um arquivo"};
  // Exactly 64 MiB passes. The read below gets the same limit, since the file can grow after this
  // check.
  if (static_cast<std::uint64_t>(st.st_size) > kMaxEditableFileBytes)
    return Failure{"`" + path + "` é grande demais para abrir no editor (mais de 64 MiB)"};

  // What is read is what was opened: a file swapped for a FIFO after the check cannot hang it.
  auto read = read_regular_file(path, kMaxEditableFileBytes);
  switch (read.status) {
    case RegularFileRead::Status::Read:
      break;
    case RegularFileRead::Status::NotAFile:
      return Failure{"`" + path + "` não é um arquivo"};
    case RegularFileRead::Status::TooLarge:
      return Failure{"`" + path + "` é grande demais para abrir no editor (mais de 64 MiB)"};
    case RegularFileRead::Status::Failed:
      return Failure{cannot_read(path, system_message(read.error))};
  }

  FileContent content;
  content.decoded = decode_text(read.bytes);
  // This time was taken before the bytes were read, so a write landing in between leaves the older
  // time here.
  content.mtime_ms = unix_ms(st);
  // Binary content is read-only whatever the permissions, in line with write_file_content, which
  // refuses that encoding.
  content.readonly = !writable(path, st) || content.decoded.encoding == TextEncoding::Binary;
  return content;
}

Result<std::int64_t> write_file_content(const std::string& path, const std::string& text, const WriteOptions& options) {
  if (options.encoding == TextEncoding::Binary) return Failure{"`" + path + "` é binário e abriu somente leitura"};
  const std::string bytes = encode_text(text, options.encoding, options.eol, options.final_newline);
  if (auto error = atomic_write_file(path, bytes)) return Failure{"não foi possível gravar `" + path + "`: " + *error};
  struct stat st {};
  // The new content is already in place here, so a Failure from this stat does not mean the file
  // is unchanged.
  if (::stat(path.c_str(), &st) != 0) return Failure{cannot_read(path, system_message(errno))};
  return unix_ms(st);
}

}  // namespace korvane
