#pragma once
// The interface files built into the program: request paths mapped to Brotli-compressed
// contents, decompressed when a window asks for them. Files with equal contents share one
// stored copy.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// One file of the table: its request path and where its compressed contents lie in the blob.
struct EmbeddedAsset {
  std::string_view path;  // "/index.html", "/assets/<name>"
  std::size_t offset;     // into the blob of stored contents
  std::size_t stored_size;
  std::size_t size;       // decompressed
};

class AssetTable {
 public:
  AssetTable(std::span<const EmbeddedAsset> entries, std::string_view blob);

  // The decompressed contents of a request path; "/" answers the page "/index.html". Nothing
  // when the path is not in the table or its stored contents do not decompress.
  std::optional<std::string> lookup(std::string_view path) const;

  bool contains(std::string_view path) const;
  bool empty() const { return entries_.empty(); }
  std::vector<std::string_view> paths() const;
  // How many distinct contents are stored (files with equal contents share one).
  std::size_t stored_count() const;

  // The content type that a file of this path is served with (`text/javascript` for scripts).
  static std::string_view content_type(std::string_view path);

 private:
  const EmbeddedAsset* find(std::string_view path) const;

  std::span<const EmbeddedAsset> entries_;
  std::string_view blob_;
};

// The request path of the page that every window loads.
inline constexpr std::string_view kPagePath = "/index.html";

}  // namespace korvane
