/*
 * Compresses each distinct file content once with Brotli, appends it to one shared blob, and
 * records for each path the offset and compressed size within that blob plus the uncompressed
 * size. The table is made last, once the entries and the blob have stopped growing.
 */
#include "support/asset_table_builder.h"

#include <stdexcept>

#include <brotli/encode.h>

namespace korvane::testing {

namespace {

std::string compress(const std::string& contents) {
  std::string out(BrotliEncoderMaxCompressedSize(contents.size()) + 16, '\0');
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, contents.size(),
                             reinterpret_cast<const std::uint8_t*>(contents.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data())))
    throw std::runtime_error("Brotli compression failed");
  out.resize(size);
  return out;
}

}  // namespace

BuiltAssetTable::BuiltAssetTable(const std::map<std::string, std::string>& files) : table_({}, {}) {
  std::map<std::string, std::pair<std::size_t, std::size_t>> stored;
  // Reserving up front means no push_back below reallocates, so references to earlier paths stay
  // valid.
  paths_.reserve(files.size());
  for (const auto& [path, contents] : files) {
    auto [slot, fresh] = stored.try_emplace(contents);
    if (fresh) {
      std::string packed = compress(contents);
      // The offset is the blob's size before appending: after a first piece of 40 packed bytes,
      // the next distinct one starts at 40.
      slot->second = {blob_.size(), packed.size()};
      blob_ += packed;
    }
    paths_.push_back(path);
    entries_.push_back({paths_.back(), slot->second.first, slot->second.second, contents.size()});
  }
  table_ = AssetTable(entries_, blob_);
}

}  // namespace korvane::testing
