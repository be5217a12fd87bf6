#include "updater/update_loop.h"

#include "updater/update_check.h"

namespace korvane {

void start_update_check_loop(AppHandle& app, std::shared_ptr<Updater> updater, std::shared_ptr<PendingUpdate> pending) {
  app.runtime().spawn([&app, updater, pending] {
    if (!updater->wait(updater->config().first_wait)) return;
    do {
      const auto info = run_update_check(*updater, *pending);
      if (info["available"] == true) app.emit_all("update://available", info);
    } while (updater->wait(updater->config().period));
  });
}

}  // namespace korvane
