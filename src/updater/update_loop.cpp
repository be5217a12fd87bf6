#include "updater/update_loop.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "updater/previous_installation.h"
#include "updater/update_check.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

// The installation folder's version as the loop last saw it; tells every window when it changes
// (another process of the installation updated it, or an update was undone), so that no window
// goes on offering what is now installed or awaiting its word.
class InstallationWatch {
 public:
  InstallationWatch(AppHandle& app, fs::path install_dir)
      : app_(app), dir_(std::move(install_dir)), seen_(current()) {}

  void look() {
    auto now = current();
    if (now == seen_) return;
    seen_ = std::move(now);
    app_.emit_all("update://installation", nlohmann::json{{"version", seen_ ? nlohmann::json(*seen_) : nlohmann::json()}});
  }

 private:
  std::optional<std::string> current() const { return dir_.empty() ? std::nullopt : installed_version(dir_); }

  AppHandle& app_;
  fs::path dir_;
  std::optional<std::string> seen_;
};

// Waits up to `duration`, looking at the installation after each poll; false once stopping.
bool wait_watching(Updater& updater, InstallationWatch& watch, std::chrono::milliseconds duration) {
  const auto end = std::chrono::steady_clock::now() + duration;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return true;
    if (!updater.wait(std::min(left, updater.config().installation_poll))) return false;
    watch.look();
  }
}

}  // namespace

void start_update_check_loop(AppHandle& app, std::shared_ptr<Updater> updater, std::shared_ptr<PendingUpdate> pending) {
  // The version at the start is read here: a change right after it is told too.
  auto watch = std::make_shared<InstallationWatch>(app, updater->config().install_dir);
  app.runtime().spawn([&app, updater, pending, watch] {
    if (!wait_watching(*updater, *watch, updater->config().first_wait)) return;
    do {
      const auto info = run_update_check(*updater, *pending);
      if (info["available"] == true) app.emit_all("update://available", info);
    } while (wait_watching(*updater, *watch, updater->config().period));
  });
}

}  // namespace korvane
