/*
 * A worker thread decompresses the page, publishes the set of start paths, then adds the named
 * files one by one. take waits in two stages on the same condition variable: for the set to be
 * known, then for its own file or the end of the work. The mutex guards the set, the prepared
 * contents and both flags, but is not held during decompression.
 */
#include "shell/start_assets.h"

#include <algorithm>
#include <new>
#include <system_error>

namespace korvane {

std::vector<std::string> files_named_by_page(std::string_view page, const AssetTable& assets) {
  std::vector<std::string> paths;
  for (const std::string_view attribute : {" src=\"", " href=\""}) {
    // The leading space in the attribute keeps names such as data-src from matching.
    for (std::size_t at = page.find(attribute); at != std::string_view::npos; at = page.find(attribute, at + 1)) {
      const std::size_t start = at + attribute.size();
      const std::size_t end = page.find('"', start);
      if (end == std::string_view::npos) break;
      const std::string path(page.substr(start, end - start));
      if (path.starts_with("/") && assets.contains(path) &&
          std::find(paths.begin(), paths.end(), path) == paths.end())
        paths.push_back(path);
    }
  }
  return paths;
}

StartAssets::StartAssets(const AssetTable& assets) : assets_(assets) {
  try {
    worker_ = std::thread([this] { prepare(); });
  } catch (const std::system_error&) {
    // Without the thread every request decompresses on the spot.
    std::lock_guard lock(mutex_);
    // Both flags must be set here, or take would wait forever for a worker that doesn't exist.
    planned_ = finished_ = true;
  }
}

StartAssets::~StartAssets() {
  // The worker uses this object and the asset table, so the table must outlive the join.
  if (worker_.joinable()) worker_.join();
}

void StartAssets::prepare() {
  try {
    auto page = assets_.lookup(kPagePath);
    std::vector<std::string> named = page ? files_named_by_page(*page, assets_) : std::vector<std::string>{};
    {
      std::lock_guard lock(mutex_);
      start_paths_.insert(std::string(kPagePath));
      start_paths_.insert(named.begin(), named.end());
      prepared_.emplace(kPagePath, std::move(page));
      planned_ = true;
    }
    changed_.notify_all();
    for (const auto& path : named) {
      auto contents = assets_.lookup(path);
      {
        std::lock_guard lock(mutex_);
        prepared_.emplace(path, std::move(contents));
      }
      changed_.notify_all();
    }
  } catch (const std::bad_alloc&) {
    // What is not prepared is decompressed when it is asked for.
  }
  {
    std::lock_guard lock(mutex_);
    // Reached after success and after running out of memory alike, so a waiting take is released
    // either way.
    planned_ = finished_ = true;
  }
  changed_.notify_all();
}

std::optional<std::string> StartAssets::take(std::string_view path) {
  const std::string key(path == "/" ? kPagePath : path);
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return planned_; });
  if (!start_paths_.contains(key)) return std::nullopt;
  changed_.wait(lock, [&] { return finished_ || prepared_.contains(key); });
  auto found = prepared_.find(key);
  if (found == prepared_.end()) return std::nullopt;
  std::optional<std::string> contents = std::move(found->second);
  prepared_.erase(found);
  // Forgetting the path makes a second request return at once instead of waiting for the worker to
  // finish.
  start_paths_.erase(key);
  return contents;
}

}  // namespace korvane
