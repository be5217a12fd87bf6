/*
 * Takes the process from start to a running program through one ordered list of steps that stops
 * at the first fatal error. State objects are put in the app's states, where later steps and event
 * handlers look them up by type, so a state has to be added before whatever reads it. An error
 * travels up as text, is reported in one place, and the exit clean-up then runs on whatever had
 * been added by that time.
 */
#include "app/setup.h"

#include <cstdio>

#include "app/exit_cleanup.h"
#include "app/gui_pid.h"
#include "app/update_setup.h"
#include "attachments/attachment_cleanup.h"
#include "attachments/attachments_state.h"
#include "engines/search_path.h"
#include "files/watchers.h"
#include "log/app_log.h"
#include "project/project_opening.h"
#include "pty/pty_registry.h"
#include "sidecar/core_link.h"
#include "store/data_dir.h"
#include "store/open_store.h"
#include "store/row_owner.h"
#include "trello/automation.h"
#include "trello/trello_setup.h"
#include "windows/window_projects.h"
#include "windows/window_registry.h"

namespace korvane {
namespace {

void print_stderr(const std::string& line) {
  const std::string text = line + "\n";
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

// The steps in their order; answers the error text of the fatal step that failed.
std::optional<std::string> run_steps(AppHandle& app, const std::optional<std::filesystem::path>& folder) {
  auto dir = data_dir();
  if (!dir) return dir.error();

  // Not fatal: without the pid file the sequence goes on, whereas a missing data directory or
  // store ends it.
  if (auto error = write_gui_pid(*dir)) print_stderr("[korvane] pidfile da GUI: " + *error);

  auto store = open_store(*dir);
  if (!store) return store.error();
  app.states().add(*store);
  start_login_shell_path_thread(*store);
  start_owner_resolution(*store);
  register_update_states(app);

  register_window_states(app);
  app.states().add(std::make_shared<PtyRegistry>());
  app.states().add(make_watchers(app));
  auto attachments = std::make_shared<AttachmentsState>(attachments_base());
  app.states().add(attachments);
  // The sweep gets the same object that was registered, and its detached thread holds a share of
  // its own.
  start_attachments_sweep(attachments);
  register_trello_state(app);
  auto automation_feed = std::make_shared<AutomationFeed>();
  app.states().add(automation_feed);
  start_trello_automation(app, automation_feed);

  // The core link registers its own states (the core's output handling needs every state
  // above) and starts the core.
  if (auto error = set_up_core_link(app, dir->string())) return error;
  start_updates(app);

  // Comes last, once the states and the core are in place. A folder that cannot be opened is fatal
  // too, and by then the core is already running.
  if (folder) {
    auto opened = open_project_window(app, folder->string(), "main");
    if (!opened) return opened.error();
  }
  return std::nullopt;
}

}  // namespace

void register_window_states(AppHandle& app) {
  // Looked up first so that a second call keeps the existing objects and what they have recorded.
  if (!app.state<WindowProjects>()) app.states().add(std::make_shared<WindowProjects>());
  if (!app.state<WindowRegistry>()) app.states().add(std::make_shared<WindowRegistry>());
}

bool setup_app(AppHandle& app, const std::optional<std::filesystem::path>& folder) {
  auto error = run_steps(app, folder);
  if (!error) return true;
  report_fatal("falha ao iniciar: " + *error);
  exit_cleanup(app);
  return false;
}

}  // namespace korvane
