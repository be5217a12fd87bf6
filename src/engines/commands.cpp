// The engine commands: where the assistants' executables are, the executable chosen by the
// user for each, and reloading the search path from the login shell.
#include "commands/all_commands.h"
#include "engines/engine_lookup.h"
#include "engines/search_path.h"
#include "store/prefs.h"
#include "util/white_space.h"

namespace korvane {
namespace {

// A failed report becomes a plain error text; a good one goes through the ordered_json overload,
// which keeps the report's key order.
CommandAnswer answer(const Result<nlohmann::ordered_json>& report) {
  if (!report) return CommandAnswer::error(report.error());
  return CommandAnswer::json(*report);
}

// Merges the cached search path with this process's PATH; the login shell is not started here.
CommandAnswer engines_resolve(CommandContext& c) {
  Store& store = *c.state<Store>();
  // This also writes the merged path back to the cache. With "/a:/b" cached and "/b/:/c"
  // inherited, "/b/" has the same key as "/b" and is dropped, giving "/a:/b:/c".
  auto merged = rebuild_search_path(store, cached_search_path(store));
  if (!merged) return CommandAnswer::error(merged.error());
  return answer(engines_report(store, *merged));
}

CommandAnswer engines_set_manual_path(CommandContext& c) {
  Store& store = *c.state<Store>();
  const std::string& name = c.text("name");
  // Checked first because the name becomes part of a preference key; without this, arbitrary keys
  // could be written or deleted.
  if (!is_engine_name(name)) {
    std::string expected;
    for (auto known : kEngineNames) expected += (expected.empty() ? "" : ", ") + std::string(known);
    return CommandAnswer::error("engine desconhecida: `" + name + "` (esperado uma de " + expected + ")");
  }
  const auto& path = c.opt_text("path");
  // A missing or blank path deletes the preference, which brings back the lookup along the search
  // path. Otherwise " /opt/codex " is stored as "/opt/codex", without testing that the file
  // exists; the report's exists field tells that.
  Result<> saved = path && !is_blank(*path)
                       ? write_pref(store, manual_path_key(name), std::string(trim_white_space(*path)))
                       : prefs_delete(store, manual_path_key(name));
  if (!saved) return CommandAnswer::error(saved.error());
  return answer(resolve_engines(store));
}

CommandAnswer engines_reload_path(CommandContext& c) {
  try {
    Store& store = *c.state<Store>();
    // A login shell that gives no PATH is not an error here: the cache is rebuilt from the
    // inherited PATH. Only a store failure ends the command at this point.
    auto refreshed = refresh_path_cache(store);
    if (!refreshed) return CommandAnswer::error(refreshed.error());
    return answer(resolve_engines(store));
  } catch (const std::exception& e) {
    return CommandAnswer::error("tarefa de recarga do PATH falhou: " + std::string(e.what()));
  }
}

}  // namespace

std::vector<CommandSpec> engines_commands() {
  using namespace param;
  // The reload is Async because it blocks on the login shell, up to ten seconds by default.
  return {
      {"engines_reload_path", CommandMode::Async, {state<Store>("store", "Store")}, engines_reload_path},
      {"engines_resolve", CommandMode::Sync, {state<Store>("store", "Store")}, engines_resolve},
      {"engines_set_manual_path", CommandMode::Sync, {state<Store>("store", "Store"), text("name"), opt_text("path")}, engines_set_manual_path},
  };
}

}  // namespace korvane
