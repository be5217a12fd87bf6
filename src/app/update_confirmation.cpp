#include "app/update_confirmation.h"

#include "app/configuration.h"
#include "app/setup.h"
#include "log/app_log.h"
#include "platform/current_exe.h"
#include "platform/desktop_notification.h"
#include "platform/start_confirmation.h"
#include "updater/previous_installation.h"

namespace korvane {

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

void report_version_not_started(const std::string& version) {
  app_log("[updater] a versão " + version + " não iniciou; voltando à versão anterior");
  if (auto error = show_desktop_notification("Korvane", "A versão " + version +
                                                            " não iniciou neste sistema; a versão anterior foi restaurada."))
    app_log("[updater] aviso não mostrado: " + *error);
}

void return_to_previous_version(const std::filesystem::path& program, const ProgramExec& exec) {
  if (auto restored = restore_previous_installation(program.parent_path()); !restored) {
    report_fatal("[updater] não foi possível voltar à versão anterior: " + restored.error());
    return;
  }
  app_log("[updater] versão anterior restaurada em " + program.parent_path().string() + "; iniciando-a");
  const std::string error = exec(program);
  report_fatal("[updater] não foi possível iniciar a versão anterior " + program.string() + ": " + error);
}

bool set_up_installed_program(AppHandle& app, const std::optional<std::filesystem::path>& folder,
                              const InstalledProgram& installed) {
  if (setup_app(app, folder)) return true;
  leave_unconfirmed_update(installed);
  return false;
}

void leave_unconfirmed_update(const InstalledProgram& installed) {
  if (!awaits_confirmation(installed)) return;
  report_version_not_started(installed.version);
  return_to_previous_version(installed.program(), installed.exec);
}

void StartConfirmation::confirm() {
  std::lock_guard lock(mutex_);
  if (confirmed_) return;
  confirmed_ = true;
  // The process that waits ends on this word: the previous version is this one's to discard.
  if (channel_) send_start_confirmation(*channel_);
  if (!awaits_confirmation(installed_)) return;
  if (auto discarded = discard_previous_installation(installed_.folder); !discarded)
    app_log("[updater] versão anterior não removida: " + discarded.error());
}

}  // namespace korvane
