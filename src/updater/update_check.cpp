/*
 * Asks the server for a manifest and turns the answer into an update to offer, none, or a failure.
 * check_for_update runs the whole path: it clears leftovers, compares the process with the
 * installation folder, fills the endpoint, fetches, parses, and drops an offer already installed
 * or undone here. It replaces `pending` only at its end, so an earlier return leaves the old offer
 * in place. run_update_check turns the result into JSON.
 */
#include "updater/update_check.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "platform/https_get.h"
#include "platform/machine_architecture.h"
#include "updater/previous_installation.h"
#include "updater/semantic_version.h"
#include "updater/undone_versions.h"
#include "updater/unswapped_update.h"
#include "updater/update_leftovers.h"
#include "updater/update_lock.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kManifestMaxBytes = 64 * 1024;

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  // The search resumes after the inserted text, so a `to` that contains `from` is not replaced
  // again and the loop ends.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// The URL parser's verdict on the text, none when it is a valid URL.
std::optional<std::string> url_problem(const std::string& text) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), &curl_url_cleanup);
  // Flags 0 guess no scheme, so a text without one is refused. Plain http passes here;
  // check_for_update refuses it.
  const CURLUcode code = curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0);
  if (code != CURLUE_OK) return std::string(curl_url_strerror(code));
  return std::nullopt;
}

// An installation the updater manages may hold what an interrupted update left beside it; an
// update under way, in this process or another, holds the lock and is using its own.
void remove_leftovers_of_ended_updates(const fs::path& dir) {
  std::error_code error;
  // A failed lookup sets `error` instead of throwing and counts as no marker, which leaves the
  // folder's surroundings alone.
  if (dir.empty() || !fs::is_regular_file(dir / "korvane-install.json", error)) return;
  if (auto cleared = clear_unswapped_update(dir)) {
    std::fprintf(stderr, "%s\n", cleared->c_str());
    std::fflush(stderr);
  }
  // The clearing above took a lock of its own and its lock object is gone by now. When this one is
  // refused, the sweep is skipped.
  if (const auto lock = UpdateLock::for_sweep(dir)) remove_update_leftovers(dir, *lock);
}

// Compares the exact text: with `1.2.3+1` undone, `1.2.3+2` is still offered.
bool was_undone_here(const fs::path& dir, const std::string& version) {
  if (dir.empty()) return false;
  const auto undone = undone_versions(dir);
  return std::find(undone.begin(), undone.end(), version) != undone.end();
}

}  // namespace

Result<std::optional<AvailableUpdate>> read_update_manifest(const std::string& body, const std::string& running) {
  const auto manifest = nlohmann::json::parse(body, nullptr, false);
  if (manifest.is_discarded() || !manifest.is_object()) return Failure{"resposta do servidor de atualização não é JSON válido"};
  const auto text_field = [&](const char* key) -> std::optional<std::string> {
    auto found = manifest.find(key);
    if (found == manifest.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
  };
  auto version = text_field("version");
  auto url = text_field("url");
  auto signature = text_field("signature");
  if (!version || !url || !signature) return Failure{"resposta do servidor de atualização sem version, url ou signature"};
  // Absent and null notes both leave the offer without notes; a value of another type, such as a
  // number, refuses the whole answer.
  if (manifest.contains("notes") && !manifest["notes"].is_string() && !manifest["notes"].is_null())
    return Failure{"resposta do servidor de atualização com notes inválidas"};
  auto offered = parse_semantic_version(*version);
  if (!offered) return Failure{"versão inválida na resposta do servidor de atualização: `" + *version + "`"};
  // A running version that does not parse is no failure: with nothing to compare, any valid
  // offered version counts as an update.
  auto current = parse_semantic_version(running);
  if (current && !version_differs(*offered, *current)) return std::optional<AvailableUpdate>();
  return std::optional<AvailableUpdate>(AvailableUpdate{*version, text_field("notes"), *url, *signature});
}

// The placeholders stay in the result; they are the ones update_endpoint fills.
std::string endpoint_for_base(std::string base) {
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + "/{{target}}/{{arch}}/{{current_version}}?bundle_type={{bundle_type}}";
}

Result<std::string> update_endpoint(const UpdaterConfig& config) {
  std::string endpoint = config.endpoint;
  replace_all(endpoint, "{{target}}", "linux");
  replace_all(endpoint, "{{arch}}", machine_architecture());
  replace_all(endpoint, "{{current_version}}", config.running_version);
  replace_all(endpoint, "{{bundle_type}}", "tar.gz");
  // Checked after the filling, so the verdict is on the text that will be requested.
  if (auto problem = url_problem(endpoint)) return Failure{"endpoint de atualização inválido `" + endpoint + "`: " + *problem};
  return endpoint;
}

Result<> check_runs_the_installed_version(const UpdaterConfig& config) {
  if (config.install_dir.empty()) return {};
  const auto installed = installed_version(config.install_dir);
  // Only a version that is known and different refuses. An unknown one passes, as an empty folder
  // path does above. download_and_install asks this again under the lock, before the folder is
  // exchanged.
  if (!installed || *installed == config.running_version) return {};
  return Failure{"este Korvane é a versão " + config.running_version + ", mas " + config.install_dir.string() +
                 " já tem a versão " + *installed + "; abra o Korvane de novo para atualizar"};
}

Result<std::optional<AvailableUpdate>> check_for_update(const Updater& updater, PendingUpdate& pending) {
  const UpdaterConfig& config = updater.config();
  // Comes before the version check so that leftovers are cleared even when that check refuses.
  remove_leftovers_of_ended_updates(config.install_dir);
  if (auto same = check_runs_the_installed_version(config); !same) return same.failure();
  auto endpoint = update_endpoint(config);
  if (!endpoint) return endpoint.failure();
  if (endpoint->rfind("https://", 0) != 0) return Failure{"endpoint de atualização sem https: `" + *endpoint + "`"};
  HttpsGetOptions options;
  options.total_limit = config.check_limit;
  // The same limit as for the whole request, so a silent server gets no shorter one.
  options.stall_limit = config.check_limit;
  options.max_bytes = kManifestMaxBytes;
  options.accept = "application/json";
  options.ca_file = config.ca_file;
  options.abort = &updater.stopping();
  auto answer = https_get(*endpoint, options);
  if (!answer) return Failure{"falha ao consultar o servidor de atualização: " + answer.error()};
  // Starts as none, which is what a 204 leaves; a 200 replaces it with the parsed manifest, and
  // any other status fails.
  Result<std::optional<AvailableUpdate>> found = std::optional<AvailableUpdate>();
  if (answer->status == 200) found = read_update_manifest(answer->body, config.running_version);
  else if (answer->status != 204) return Failure{"servidor de atualização respondeu " + std::to_string(answer->status)};
  if (!found) return found;
  // Another process of this installation may have installed the offered version already.
  if (*found && !config.install_dir.empty() && installed_version(config.install_dir) == (*found)->version)
    found = std::optional<AvailableUpdate>();
  // A version that was undone here did not start on this machine: offering it again would repeat that.
  if (*found && was_undone_here(config.install_dir, (*found)->version)) found = std::optional<AvailableUpdate>();
  // An empty answer is stored too, so an offer from an earlier check does not outlive it.
  // install_update takes its update from here right after a check.
  pending.replace(*found);
  return found;
}

nlohmann::ordered_json run_update_check(const Updater& updater, PendingUpdate& pending) {
  nlohmann::ordered_json info;
  auto found = check_for_update(updater, pending);
  if (!found) {
    std::fprintf(stderr, "[updater] verificação sem sucesso: %s\n", found.error().c_str());
    std::fflush(stderr);
    info["available"] = false;
    info["reason"] = found.error();
    return info;
  }
  info["available"] = found->has_value();
  // The failure was handled above, so `*found` is the optional inside the result: the offer or
  // none.
  if (*found) {
    // The url and signature are not given out here; they stay in `pending` for install_update.
    info["version"] = (*found)->version;
    if ((*found)->notes) info["notes"] = *(*found)->notes;
  }
  return info;
}

}  // namespace korvane
