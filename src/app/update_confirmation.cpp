#include "app/update_confirmation.h"

#include <algorithm>

#include "app/configuration.h"
#include "app/setup.h"
#include "log/app_log.h"
#include "platform/current_exe.h"
#include "platform/desktop_notification.h"
#include "platform/process_identity.h"
#include "platform/start_confirmation.h"
#include "updater/previous_installation.h"

namespace korvane {
namespace {

void notify(const std::string& body) {
  if (auto error = show_desktop_notification("Korvane", body)) app_log("[updater] aviso não mostrado: " + *error);
}

// Whether a start of the version other than this one ended without confirming it.
bool an_earlier_start_ended(const std::vector<ProcessIdentity>& starts, const ProcessIdentity& self) {
  return std::any_of(starts.begin(), starts.end(),
                     [&](const ProcessIdentity& start) { return !(start == self) && !process_still_runs(start); });
}

}  // namespace

InstalledProgram this_installed_program() {
  const AppConfiguration& configuration = app_configuration();
  auto self = current_executable();
  return InstalledProgram{self ? self->parent_path() : std::filesystem::path(), configuration.main_binary_name,
                          configuration.version};
}

bool awaits_confirmation(const InstalledProgram& installed) {
  if (installed.folder.empty()) return false;
  const auto record = previous_installation(installed.folder);
  return record && record->installed == installed.version;
}

void return_to_previous_version(const std::filesystem::path& program, const ProgramExec& exec,
                                const std::string& not_started, const UpdateLock& held) {
  app_log("[updater] a versão " + not_started + " não iniciou; voltando à versão anterior");
  auto restored = restore_previous_installation(program.parent_path(), held);
  if (!restored) {
    report_fatal("[updater] " + restored.error());
    notify("A versão " + not_started + " não iniciou neste sistema, e " + restored.error() + ".");
    return;
  }
  app_log("[updater] versão anterior " + *restored + " restaurada em " + program.parent_path().string() + "; iniciando-a");
  notify("A versão " + not_started + " não iniciou neste sistema; a versão anterior " + *restored + " foi restaurada.");
  const std::string error = exec(program);
  report_fatal("[updater] não foi possível iniciar a versão anterior " + program.string() + ": " + error);
}

std::optional<UpdateLock> settle_unconfirmed_start(const InstalledProgram& installed) {
  if (!awaits_confirmation(installed)) return std::nullopt;
  const ProcessIdentity self = this_process_identity();
  // The installer holds the lock while it waits for this start's word, and ends this start
  // itself when the word does not come.
  if (installed.started_by_installer) {
    if (auto recorded = record_start(installed.folder, self); !recorded)
      app_log("[updater] início da versão " + installed.version + " não registrado: " + recorded.error());
    return std::nullopt;
  }
  auto lock = UpdateLock::for_settling(installed.folder, kSettlingLimit);
  if (!lock) {
    app_log("[updater] início da versão " + installed.version + " não registrado: " + lock.error());
    return std::nullopt;
  }
  const auto record = previous_installation(installed.folder);
  if (!record || record->installed != installed.version) return std::nullopt;
  if (an_earlier_start_ended(record->starts, self)) {
    app_log("[updater] um início anterior da versão " + installed.version + " terminou sem mostrar a janela");
    return std::move(*lock);
  }
  if (auto recorded = record_start(installed.folder, self); !recorded)
    app_log("[updater] início da versão " + installed.version + " não registrado: " + recorded.error());
  return std::nullopt;
}

bool set_up_installed_program(AppHandle& app, const std::optional<std::filesystem::path>& folder,
                              const InstalledProgram& installed) {
  if (setup_app(app, folder)) return true;
  leave_unconfirmed_update(installed);
  return false;
}

void leave_unconfirmed_update(const InstalledProgram& installed) {
  if (installed.started_by_installer || !awaits_confirmation(installed)) return;
  auto lock = UpdateLock::for_settling(installed.folder, kSettlingLimit);
  if (!lock) {
    report_fatal("[updater] não foi possível voltar à versão anterior: " + lock.error());
    return;
  }
  if (!awaits_confirmation(installed)) return;
  return_to_previous_version(installed.program(), installed.exec, installed.version, *lock);
}

void StartConfirmation::confirm() {
  std::lock_guard guard(mutex_);
  if (confirmed_) return;
  confirmed_ = true;
  if (channel_) send_start_confirmation(*channel_);
  if (!awaits_confirmation(installed_)) return;
  auto lock = UpdateLock::for_settling(installed_.folder, kSettlingLimit);
  if (!lock) {
    app_log("[updater] versão anterior não removida: " + lock.error());
    return;
  }
  if (!awaits_confirmation(installed_)) return;
  if (auto discarded = discard_previous_installation(installed_.folder, *lock); !discarded)
    app_log("[updater] versão anterior não removida: " + discarded.error());
}

}  // namespace korvane
