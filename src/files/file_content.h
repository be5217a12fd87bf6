#pragma once
// Reading a file as editor text and saving it back in the form it was found.

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "files/text_codec.h"
#include "util/result.h"

namespace korvane {

// Files above this size are refused instead of being read whole into memory.
inline constexpr std::uint64_t kMaxEditableFileBytes = 64ull * 1024 * 1024;

struct FileContent {
  DecodedText decoded;
  std::int64_t mtime_ms = 0;  // last-write time in Unix milliseconds, 0 before 1970
  bool readonly = false;      // not writable by us, or binary
};

// The JSON form: `text`, `encoding`, `eol`, `finalNewline`, `mtime`, `readonly`.
nlohmann::ordered_json to_json(const FileContent& content);

// How `file_write` encodes text: what `file_read` answered.
struct WriteOptions {
  TextEncoding encoding = TextEncoding::Utf8;
  LineEnding eol = LineEnding::Lf;
  bool final_newline = false;
};

// Reads `encoding`, `eol` and `finalNewline` (all required; other keys ignored); throws
// std::invalid_argument with a description when the value does not fit.
void from_json(const nlohmann::json& value, WriteOptions& options);

// Reads and decodes the regular file `path` (links followed). Refuses folders and other
// non-regular files and files above kMaxEditableFileBytes.
Result<FileContent> read_file_content(const std::string& path);

// Encodes `text` with `options` and replaces the content of `path` atomically (created when
// missing); answers the new last-write time in Unix milliseconds. Refuses "binary".
Result<std::int64_t> write_file_content(const std::string& path, const std::string& text, const WriteOptions& options);

}  // namespace korvane
