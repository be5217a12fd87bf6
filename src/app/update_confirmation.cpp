#include "app/update_confirmation.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "app/configuration.h"
#include "app/setup.h"
#include "log/app_log.h"
#include "platform/current_exe.h"
#include "platform/desktop_notification.h"
#include "platform/process_identity.h"
#include "platform/start_confirmation.h"
#include "updater/previous_installation.h"
#include "updater/unswapped_update.h"

namespace korvane {
namespace {

// How long a hung start may take to end once killed, and how often a start that may be hung is
// looked at.
constexpr std::chrono::seconds kHungStartEndLimit{10};
constexpr std::chrono::milliseconds kHungStartPoll{200};

// The recorded start that is the running process `pid`; none when it is no such start.
std::optional<ProcessIdentity> recorded_start(const std::vector<ProcessIdentity>& starts, std::int64_t pid) {
  const auto found = std::find_if(starts.begin(), starts.end(),
                                  [&](const ProcessIdentity& start) { return start.pid == pid && process_still_runs(start); });
  if (found == starts.end()) return std::nullopt;
  return *found;
}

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
  if (!installed.folder.empty() && !installed.started_by_installer)
    if (auto cleared = clear_unswapped_update(installed.folder)) app_log(*cleared);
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

std::optional<UpdateLock> end_hung_unconfirmed_start(const InstalledProgram& installed, std::optional<std::int64_t> holder,
                                                     std::chrono::milliseconds confirmation_limit) {
  if (!holder || !awaits_confirmation(installed)) return std::nullopt;
  const auto record_now = previous_installation(installed.folder);
  const auto recorded = record_now ? recorded_start(record_now->starts, *holder) : std::nullopt;
  if (!recorded) return std::nullopt;
  // A start is given as long to show its window as its installer would give it: a slow one
  // confirms meanwhile (or ends), and only one still silent after that is taken for hung.
  for (;;) {
    const auto age = process_age(*recorded);
    if (!age || *age >= confirmation_limit || !awaits_confirmation(installed)) break;
    std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(confirmation_limit - *age, kHungStartPoll));
  }
  // A living installer holds the lock while it waits for the word, and ends the start itself.
  auto lock = UpdateLock::for_settling(installed.folder, kSettlingLimit);
  if (!lock) {
    app_log("[updater] o início da versão " + installed.version + " que não responde não foi encerrado: " + lock.error());
    return std::nullopt;
  }
  const auto record = previous_installation(installed.folder);
  if (!record || record->installed != installed.version) return std::nullopt;
  const auto hung = recorded_start(record->starts, *holder);
  if (!hung) return std::nullopt;
  app_log("[updater] um início anterior da versão " + installed.version + " (processo " + std::to_string(hung->pid) +
          ") não responde e não mostrou a janela; encerrando-o");
  const auto pid = static_cast<pid_t>(hung->pid);
  // Started by its installer, it leads a group of its own with its web processes and its core;
  // never this start's own group.
  const bool leads_group = ::getpgid(pid) == pid && ::getpgrp() != pid;
  ::kill(leads_group ? -pid : pid, SIGKILL);
  const auto deadline = std::chrono::steady_clock::now() + kHungStartEndLimit;
  while (process_still_runs(*hung) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (process_still_runs(*hung)) {
    app_log("[updater] o processo " + std::to_string(hung->pid) + " não terminou");
    return std::nullopt;
  }
  return std::move(*lock);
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
