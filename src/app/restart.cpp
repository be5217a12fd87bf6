#include "app/restart.h"

#include "app/update_confirmation.h"
#include "log/app_log.h"
#include "platform/start_confirmation.h"
#include "updater/previous_installation.h"
#include "updater/updater_state.h"
#include "util/duration_text.h"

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
  auto updater = app.state<Updater>();
  return Restart{*program, request->exec(), request->confirmation_limit(),
                 updater ? updater->release_update_lock() : nullptr};
}

namespace {

// The way back, under the update's lock: this process's own when it installed the update, else
// taken for it.
void go_back(const Restart& restart, const std::string& not_started) {
  if (restart.lock) return return_to_previous_version(restart.program, restart.exec, not_started, *restart.lock);
  auto lock = UpdateLock::for_settling(restart.program.parent_path(), kSettlingLimit);
  if (!lock) return report_fatal("[updater] não foi possível voltar à versão anterior: " + lock.error());
  return_to_previous_version(restart.program, restart.exec, not_started, *lock);
}

}  // namespace

bool restart_into_installed_program(Restart restart) {
  const std::filesystem::path folder = restart.program.parent_path();
  const auto update = previous_installation(folder);
  auto started = start_awaiting_confirmation(restart.program, own_arguments(), kStartConfirmationVariable,
                                             restart.confirmation_limit);
  if (!started) {
    report_fatal("[updater] não foi possível reiniciar " + restart.program.string() + ": " + started.error());
    if (update) go_back(restart, update->installed);
    return false;
  }
  if (started->confirmed) {
    // The new version discards the previous one under this lock.
    restart.lock.reset();
    return true;
  }
  if (started->timed_out) {
    const ExitStatus ended = wait_for_child(started->pid);
    const std::string what = update ? "a versão " + update->installed : restart.program.string();
    app_log("[updater] " + what + " não mostrou a janela em " + duration_text(restart.confirmation_limit) +
            " e foi encerrada (" + describe_exit(ended) + ")");
    if (update) go_back(restart, update->installed);
    return false;
  }
  // The new version has closed its end without a word. When the update is still unconfirmed it
  // has ended (or is ending); otherwise it settled the update itself and runs on, or runs the
  // version it put back.
  const auto now = previous_installation(folder);
  if (!update || !now || now->installed != update->installed) return true;
  const ExitStatus ended = wait_for_child(started->pid);
  app_log("[updater] a versão " + update->installed + " terminou antes de mostrar a janela (" + describe_exit(ended) + ")");
  go_back(restart, update->installed);
  return false;
}

}  // namespace korvane
