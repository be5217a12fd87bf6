#include "app/run_gui.h"

#include <unistd.h>

#include <memory>

#include "app/application.h"
#include "app/embedded_assets.h"
#include "app/restart.h"
#include "app/exit_cleanup.h"
#include "app/second_instance.h"
#include "app/update_confirmation.h"
#include "log/app_log.h"
#include "platform/current_exe.h"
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

}  // namespace

int run_gui(const std::optional<std::filesystem::path>& folder) {
  TerminationSignals::catch_early();
  auto claim = claim_or_hand_over(std::string(kAppIdentifier), this_launch(folder));
  if (auto* code = std::get_if<int>(&claim)) return *code;
  auto listener = std::move(std::get<std::unique_ptr<InstanceListener>>(claim));

  // A version that an update has just put in place and that cannot start hands over to the
  // version it replaced.
  const InstalledProgram installed = this_installed_program();
  if (auto error = DesktopHost::open_display(std::string(kAppIdentifier))) {
    report_fatal("falha ao iniciar: " + *error);
    listener.reset();
    leave_unconfirmed_update(installed);
    return 1;
  }
  const AppContext context = generated_context(embedded_assets());
  DesktopHost host(context.assets, context.capabilities,
                   DesktopOptions{context.config.version, context.config.content_security_policy,
                                  std::string(kAppIdentifier), WindowIcon::kSize,
                                  std::vector<std::uint8_t>(context.icon.rgba.begin(), context.icon.rgba.end())});
  AssemblyResult assembly = assemble_application(host, context);
  if (!assembly.app) {
    report_fatal("falha ao iniciar: " + assembly.error.value_or("a janela principal não abriu"));
    listener.reset();
    leave_unconfirmed_update(installed);
    return 1;
  }
  Application& app = *assembly.app;
  host.set_dispatcher([&app](CommandCall call) { return app.dispatch(std::move(call)); });
  serve_later_launches(*listener, app.handle());
  TerminationSignals signals([&host] { host.quit(0); });

  int code = 1;
  if (set_up_installed_program(app.handle(), folder, installed)) {
    code = host.run();
    // A launch from now on starts a program of its own: a folder handed to this one, which is
    // ending, would never open.
    listener.reset();
    exit_cleanup(app.handle());
    if (!restart_if_requested(app.handle())) code = 1;
  }
  listener.reset();
  assembly.app.reset();
  return code;
}

}  // namespace korvane
