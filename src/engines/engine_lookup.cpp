/*
 * Decides which executable stands for each engine, with a manual preference winning over the
 * search path. resolve_engine builds one entry, engines_report gathers them in kEngineNames order,
 * and resolve_engines supplies the effective path.
 */
#include "engines/engine_lookup.h"

#include <sys/stat.h>

#include <algorithm>

#include "engines/search_path.h"
#include "platform/executable_lookup.h"
#include "store/prefs.h"
#include "util/white_space.h"

namespace korvane {
namespace {

using nlohmann::ordered_json;

// stat follows symbolic links, so a link to a regular file counts; execute permission is not
// checked.
bool is_regular_file(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// path is a JSON value so that it can be text or, when nothing was found, null.
ordered_json entry(std::string_view name, const ordered_json& path, const char* origin, bool exists) {
  return ordered_json{{"name", name}, {"path", path}, {"origin", origin}, {"exists", exists}};
}

}  // namespace

bool is_engine_name(std::string_view name) {
  return std::find(kEngineNames.begin(), kEngineNames.end(), name) != kEngineNames.end();
}

std::string manual_path_key(std::string_view name) { return "engines." + std::string(name) + ".manual_path"; }

Result<ordered_json> resolve_engine(Store& store, std::string_view name, std::string_view search_path) {
  auto manual = read_pref(store, manual_path_key(name));
  if (!manual) return manual.failure();
  // A preference that is not text counts as unset, just like a blank one.
  if (manual->is_string() && !is_blank(manual->get<std::string>())) {
    const std::string path(trim_white_space(manual->get<std::string>()));
    // A manual path that is missing is still reported, with exists false; the search path is not
    // tried instead.
    return entry(name, path, "manual", is_regular_file(path));
  }
  if (auto found = find_executable(name, search_path)) return entry(name, *found, "PATH", true);
  return entry(name, nullptr, "none", false);
}

Result<ordered_json> engines_report(Store& store, std::string_view search_path) {
  ordered_json engines = ordered_json::array();
  for (auto name : kEngineNames) {
    auto found = resolve_engine(store, name, search_path);
    if (!found) return found.failure();
    engines.push_back(std::move(*found));
  }
  return ordered_json{{"engines", std::move(engines)}, {"path", search_path}, {"os", "linux"}};
}

Result<ordered_json> resolve_engines(Store& store) {
  auto report = engines_report(store, effective_path(store));
  // Another thread may rewrite the cache during the lookups, so path is read again, while the
  // entries still come from the first read.
  if (report) (*report)["path"] = effective_path(store);
  return report;
}

}  // namespace korvane
