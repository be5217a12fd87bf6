/*
 * Builds the updater's settings from the configuration, one environment variable and the running
 * executable's location, and registers the states that the check loop later picks up. Registration
 * has to come before the start, which does nothing when either state it needs is absent.
 */
#include "app/update_setup.h"

#include <cstdlib>

#include "app/configuration.h"
#include "app/restart.h"
#include "platform/current_exe.h"
#include "updater/update_check.h"
#include "updater/update_loop.h"

namespace korvane {

UpdaterConfig desktop_updater_config(AppHandle& app) {
  const AppConfiguration& configuration = app_configuration();
  UpdaterConfig config;
  const char* base = std::getenv("KORVANE_UPDATE_BASE");
  // A variable that is set but empty counts as unset, and the first configured endpoint is used.
  config.endpoint = base && *base ? endpoint_for_base(base) : configuration.updater.endpoints.front();
  config.public_key = configuration.updater.public_key;
  config.running_version = configuration.version;
  auto self = current_executable();
  config.install_dir = self ? self->parent_path() : std::filesystem::path();
  const std::filesystem::path program = config.install_dir / configuration.main_binary_name;
  // The path is copied but `app` is held by reference, so it must outlive the updater.
  config.restart = [&app, program] { request_restart(app, program); };
  return config;
}

void register_update_states(AppHandle& app) {
  app.states().add(std::make_shared<PendingUpdate>());
  app.states().add(std::make_shared<RestartRequest>());
  if (!app.state<Updater>()) app.states().add(std::make_shared<Updater>(desktop_updater_config(app)));
}

void start_updates(AppHandle& app) {
  auto updater = app.state<Updater>();
  auto pending = app.state<PendingUpdate>();
  if (updater && pending) start_update_check_loop(app, updater, pending);
}

}  // namespace korvane
