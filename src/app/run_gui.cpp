#include "app/run_gui.h"

#include <unistd.h>

#include <memory>

#include "app/application.h"
#include "app/deferred_setup.h"
#include "app/embedded_assets.h"
#include "app/restart.h"
#include "app/exit_cleanup.h"
#include "app/second_instance.h"
#include "app/setup.h"
#include "app/update_confirmation.h"
#include "log/app_log.h"
#include "platform/current_exe.h"
#include "platform/start_confirmation.h"
#include "platform/termination_signals.h"
#include "shell/desktop/desktop_host.h"
#include "store/data_dir.h"

namespace korvane {
namespace {

// This launch as a later launch hands it over: the program, then `open` and the folder that
// start-up resolved, and the working directory.
Handover this_launch(const std::optional<std::filesystem::path>& folder) {
  Handover handover;
  auto program = current_executable();
  handover.args.push_back(program ? program->string() : "korvane");
  if (folder) handover.args.insert(handover.args.end(), {"open", folder->string()});
  std::unique_ptr<char, decltype(&std::free)> cwd(getcwd(nullptr, 0), &std::free);
  handover.cwd = cwd ? cwd.get() : "/";
  return handover;
}

// How the window system's loop ended: the exit code, and the restart asked for.
struct LoopEnd {
  int code = 1;
  std::optional<Restart> restart;
};

// Builds the desktop host and the application on an opened display, runs the loop and the exit
// path. The host and its windows are gone when it answers.
LoopEnd run_windows(const std::optional<std::filesystem::path>& folder, const GuiTestOptions& options,
                    const InstalledProgram& installed, std::optional<int> start_channel,
                    std::unique_ptr<InstanceListener>& listener) {
  const AppContext context = generated_context(embedded_assets());
  DesktopHost host(context.assets, context.capabilities,
                   DesktopOptions{context.config.version, context.config.content_security_policy,
                                  std::string(kAppIdentifier), WindowIcon::kSize,
                                  std::vector<std::uint8_t>(context.icon.rgba.begin(), context.icon.rgba.end()),
                                  options.allow_automation});
  AssemblyResult assembly = assemble_application(host, context);
  if (!assembly.app) {
    report_fatal("falha ao iniciar: " + assembly.error.value_or("a janela principal não abriu"));
    listener.reset();
    leave_unconfirmed_update(installed);
    return {};
  }
  Application& app = *assembly.app;
  // The window's first events (its focus) may come before the set-up has run.
  register_window_states(app.handle());
  app.handle().states().add(std::make_shared<StartConfirmation>(installed, start_channel));
  DeferredSetup setup(app.handle(), folder, installed, *listener);
  // No call of a page reaches the application before the set-up has run.
  host.set_dispatcher([&app, &setup](CommandCall call) {
    if (!setup.finish()) {
      call.reply(CommandAnswer::error("falha ao iniciar"));
      return true;
    }
    return app.dispatch(std::move(call));
  });
  TerminationSignals signals([&host] { host.quit(0); });

  LoopEnd end{host.run([&setup] { setup.finish(); }), std::nullopt};
  // A launch from now on starts a program of its own: a folder handed to this one, which is
  // ending, would never open.
  listener.reset();
  if (setup.ran() && !setup.succeeded()) {
    end.code = 1;  // the failed set-up has reported it and cleaned up
  } else {
    exit_cleanup(app.handle());
    end.restart = requested_restart(app.handle());
  }
  assembly.app.reset();
  return end;
}

}  // namespace

int run_gui(const std::optional<std::filesystem::path>& folder) { return run_gui_for_tests(folder, GuiTestOptions{}); }

int run_gui_for_tests(const std::optional<std::filesystem::path>& folder, const GuiTestOptions& options) {
  // Before any thread exists: nothing this program starts inherits the channel.
  const auto start_channel = take_confirmation_channel(kStartConfirmationVariable);
  TerminationSignals::catch_early();
  InstalledProgram installed = this_installed_program();
  installed.started_by_installer = start_channel.has_value();
  // A start of a new version that hangs before its window holds the place without answering;
  // with its installer gone, nothing else would ever end it.
  const auto end_hung_start = [&installed](std::optional<std::int64_t> holder) {
    auto way_back = end_hung_unconfirmed_start(installed, holder, kStartConfirmationLimit);
    if (!way_back) return false;
    return_to_previous_version(installed.program(), installed.exec, installed.version, *way_back);
    return true;
  };
  auto claim = claim_or_hand_over(std::string(kAppIdentifier), this_launch(folder), end_hung_start);
  if (auto* code = std::get_if<int>(&claim)) return *code;
  auto listener = std::move(std::get<std::unique_ptr<InstanceListener>>(claim));

  // A version that an update has just put in place and that cannot start hands over to the
  // version it replaced.
  if (auto way_back = settle_unconfirmed_start(installed)) {
    listener.reset();
    return_to_previous_version(installed.program(), installed.exec, installed.version, *way_back);
    return 1;
  }
  if (auto error = DesktopHost::open_display(std::string(kAppIdentifier))) {
    report_fatal("falha ao iniciar: " + *error);
    listener.reset();
    leave_unconfirmed_update(installed);
    return 1;
  }
  LoopEnd end = run_windows(folder, options, installed, start_channel, listener);
  if (end.restart && !restart_into_installed_program(std::move(*end.restart))) return 1;
  return end.code;
}

}  // namespace korvane
