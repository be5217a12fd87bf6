#pragma once
// The files a window needs first, decompressed ahead of time: the page and every file it names
// (the main script and the style sheet). A thread of its own decompresses them as soon as the
// host exists, while the web view's processes are still starting, so the window's first
// requests are answered without decompressing on the main thread. Each prepared file is
// handed out once; later requests decompress from the table as usual.

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "shell/asset_table.h"

namespace korvane {

class StartAssets {
 public:
  explicit StartAssets(const AssetTable& assets);
  ~StartAssets();
  StartAssets(const StartAssets&) = delete;
  StartAssets& operator=(const StartAssets&) = delete;

  // The prepared contents of a request path ("/" is the page), handed over once. Nothing when
  // the path is not one of the start files or was taken already; the caller then looks the path
  // up in the table. Waits only for a start file whose decompression is under way.
  std::optional<std::string> take(std::string_view path);

 private:
  void prepare();

  const AssetTable& assets_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool planned_ = false;   // `start_paths_` is known
  bool finished_ = false;  // every start file is prepared, or the thread gave up
  std::set<std::string> start_paths_;                           // the page and the files it names
  std::map<std::string, std::optional<std::string>> prepared_;  // a failed decompression is nothing
  std::thread worker_;
};

// The request paths that a page names in its `src` and `href` attributes (absolute paths of
// files that the table holds), each once: the `src` ones first.
std::vector<std::string> files_named_by_page(std::string_view page, const AssetTable& assets);

}  // namespace korvane
