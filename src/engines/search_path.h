#pragma once
// The effective search path: the login shell's PATH merged with the one this process
// inherited, kept in the preference `path_cache` and handed to the core and to terminals.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.h"

namespace korvane {

class Store;

inline constexpr const char* kPathCacheKey = "path_cache";

// Merges two ':'-separated search paths written by hand. Each piece is cleaned first: the white
// space around it and the quotes that enclose it are not part of the folder's name. Only pieces
// naming fixed folders once cleaned (`is_fixed_search_folder`: absolute, not through a process's
// working folder) are taken: the entries of `preferred` first, then those of `process_path`; an
// entry whose key (the entry without its trailing '/') was already taken is dropped. Each entry
// is handed on cleaned, the form that was judged, never as written. When `preferred` gives no
// entry the answer is the fixed folders of `process_path` in their order, repeats included
// (empty when absent).
std::string merge_search_paths(std::optional<std::string_view> preferred, std::optional<std::string_view> process_path);

// The search path for child processes: the fixed folders of `path_cache`, cleaned, when it holds
// any, else this process's PATH, else empty. A store failure counts as no cache. Never fails.
std::string effective_path(Store& store);

// The fixed folders of the cached search path, cleaned, when `path_cache` holds any; none otherwise or
// when the store cannot read it.
std::optional<std::string> cached_search_path(Store& store);

// Merges `preferred` with this process's PATH and stores the result as `path_cache` (no
// event). Fails with the store's text when it cannot be written.
Result<std::string> rebuild_search_path(Store& store, std::optional<std::string_view> preferred);

// Reads the login shell's PATH and rebuilds the cache from it; a login shell that gives no PATH
// gives no entry, so the cache becomes this process's PATH's fixed folders and `login_failure`, when
// given, receives why. Fails only with the store's text.
Result<std::string> refresh_path_cache(Store& store, std::string* login_failure = nullptr);

// The body of the thread `korvane-login-shell-path`: refreshes the cache once; a failure is
// printed on standard error as "[engines] PATH do login shell indisponível: <text>".
void login_shell_path_thread(Store& store);

// Starts `korvane-login-shell-path` with its own hold on the store and does not wait for it;
// a thread that cannot start is not reported.
void start_login_shell_path_thread(std::shared_ptr<Store> store);

}  // namespace korvane
