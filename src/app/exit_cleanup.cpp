#include "app/exit_cleanup.h"

#include "app/gui_pid.h"
#include "pty/pty_registry.h"
#include "sidecar/core_link.h"
#include "sidecar/sidecar_state.h"
#include "trello/automation_feed.h"
#include "updater/updater_state.h"

namespace korvane {

void exit_cleanup(AppHandle& app) {
  // The update loop's waits and transfers end now, so they never hold the exit up.
  if (auto updater = app.state<Updater>()) updater->stop();
  if (auto sidecar = app.state<SidecarState>()) {
    shut_down_core_link(app);
    remove_gui_pid_if_ours(sidecar->data_dir);
  }
  if (auto terminals = app.state<PtyRegistry>()) terminals->kill_all_terminals();
  // The card automation takes no more events; its threads end after those already queued.
  if (auto feed = app.state<AutomationFeed>()) feed->close_receiver();
}

}  // namespace korvane
