#pragma once
// Builds an asset table in memory from file contents, compressed the way the build does, so a
// test can serve a page of its own.

#include <map>
#include <string>
#include <vector>

#include "shell/asset_table.h"

namespace korvane::testing {

class BuiltAssetTable {
 public:
  // `files`: request path -> contents. Equal contents are stored once.
  explicit BuiltAssetTable(const std::map<std::string, std::string>& files);
  BuiltAssetTable(const BuiltAssetTable&) = delete;
  BuiltAssetTable& operator=(const BuiltAssetTable&) = delete;

  const AssetTable& table() const { return table_; }

 private:
  std::vector<std::string> paths_;
  std::vector<EmbeddedAsset> entries_;
  std::string blob_;
  AssetTable table_;
};

}  // namespace korvane::testing
