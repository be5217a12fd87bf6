/*
 * Answers requests for built-in files from a list of entries that point into one compressed blob.
 * A path is found by a linear search, its slice of the blob is bounds-checked, and the contents
 * are decompressed anew for each lookup. The table holds only views, so the entries and the blob
 * must outlive it.
 */
#include "shell/asset_table.h"

#include <algorithm>
#include <array>
#include <utility>

#include <brotli/decode.h>

namespace korvane {

AssetTable::AssetTable(std::span<const EmbeddedAsset> entries, std::string_view blob)
    : entries_(entries), blob_(blob) {}

const EmbeddedAsset* AssetTable::find(std::string_view path) const {
  if (path == "/") path = kPagePath;
  auto found = std::find_if(entries_.begin(), entries_.end(), [&](const EmbeddedAsset& e) { return e.path == path; });
  return found == entries_.end() ? nullptr : &*found;
}

bool AssetTable::contains(std::string_view path) const { return find(path) != nullptr; }

std::vector<std::string_view> AssetTable::paths() const {
  std::vector<std::string_view> all;
  for (const auto& entry : entries_) all.push_back(entry.path);
  return all;
}

// Sorting comes first because unique drops only neighbouring duplicates: offsets 0, 120, 0 become
// 0, 0, 120 and count as 2.
std::size_t AssetTable::stored_count() const {
  std::vector<std::size_t> offsets;
  for (const auto& entry : entries_) offsets.push_back(entry.offset);
  std::sort(offsets.begin(), offsets.end());
  return static_cast<std::size_t>(std::unique(offsets.begin(), offsets.end()) - offsets.begin());
}

std::optional<std::string> AssetTable::lookup(std::string_view path) const {
  const EmbeddedAsset* entry = find(path);
  // A slice past the end of the blob gives nothing: offset 900 with 200 stored bytes ends at 1100,
  // outside a blob of 1000.
  if (entry == nullptr || entry->offset + entry->stored_size > blob_.size()) return std::nullopt;
  std::string contents(entry->size, '\0');
  std::size_t decoded = contents.size();
  const auto* stored = reinterpret_cast<const std::uint8_t*>(blob_.data() + entry->offset);
  auto* out = reinterpret_cast<std::uint8_t*>(contents.data());
  // The buffer has exactly the size the entry states, so longer contents fail to decode, and the
  // second test catches shorter ones.
  if (BrotliDecoderDecompress(entry->stored_size, stored, &decoded, out) != BROTLI_DECODER_RESULT_SUCCESS ||
      decoded != entry->size)
    return std::nullopt;
  return contents;
}

std::string_view AssetTable::content_type(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kTypes{{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".png", "image/png"},
      {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".ttf", "font/ttf"},
      {".wasm", "application/wasm"},
      {".txt", "text/plain; charset=utf-8"},
  }};
  // The root path has no extension to match, so it borrows the first entry, which must stay the
  // `.html` one.
  if (path == "/") return kTypes[0].second;
  for (const auto& [extension, type] : kTypes)
    if (path.ends_with(extension)) return type;
  return "application/octet-stream";
}

}  // namespace korvane
