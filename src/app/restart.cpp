#include "app/restart.h"

#include "app/update_confirmation.h"
#include "log/app_log.h"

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

bool restart_if_requested(AppHandle& app) {
  auto request = app.state<RestartRequest>();
  auto program = request ? request->program() : std::nullopt;
  if (!program) return true;
  const std::string error = request->exec()(*program);
  report_fatal("[updater] não foi possível reiniciar " + program->string() + ": " + error);
  return_to_previous_version(*program, request->exec());
  return false;
}

}  // namespace korvane
