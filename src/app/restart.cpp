#include "app/restart.h"

#include "app/update_confirmation.h"
#include "log/app_log.h"
#include "platform/start_confirmation.h"
#include "updater/previous_installation.h"

namespace korvane {

void RestartRequest::request(std::filesystem::path program) {
  std::lock_guard lock(mutex_);
  program_ = std::move(program);
}

std::optional<std::filesystem::path> RestartRequest::program() const {
  std::lock_guard lock(mutex_);
  return program_;
}

void request_restart(AppHandle& app, const std::filesystem::path& program) {
  if (auto request = app.state<RestartRequest>()) request->request(program);
  app.shell().post_to_main([&app] { app.shell().quit(0); });
}

std::optional<Restart> requested_restart(AppHandle& app) {
  auto request = app.state<RestartRequest>();
  auto program = request ? request->program() : std::nullopt;
  if (!program) return std::nullopt;
  return Restart{*program, request->exec()};
}

bool restart_into_installed_program(const Restart& restart) {
  const std::filesystem::path folder = restart.program.parent_path();
  const auto update = previous_installation(folder);
  auto started = start_awaiting_confirmation(restart.program, own_arguments(), kStartConfirmationVariable);
  if (!started) {
    report_fatal("[updater] não foi possível reiniciar " + restart.program.string() + ": " + started.error());
    if (update) report_version_not_started(update->installed);
    return_to_previous_version(restart.program, restart.exec);
    return false;
  }
  if (started->confirmed) return true;
  // The new version has closed its end without a word. When the update is still unconfirmed it
  // has ended (or is ending); otherwise it settled the update itself and runs on, or runs the
  // version it put back.
  const auto now = previous_installation(folder);
  if (!update || !now || now->installed != update->installed) return true;
  const ExitStatus ended = wait_for_child(started->pid);
  app_log("[updater] a versão " + update->installed + " terminou antes de mostrar a janela (" + describe_exit(ended) + ")");
  report_version_not_started(update->installed);
  return_to_previous_version(restart.program, restart.exec);
  return false;
}

}  // namespace korvane
