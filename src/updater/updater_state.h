#pragma once
// The updater's process-wide states: the update found by the latest check (`PendingUpdate`) and
// where updates come from and go to (`Updater`).

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/archive_extract.h"
#include "platform/folder_swap.h"
#include "platform/https_get.h"
#include "updater/update_lock.h"
#include "util/result.h"

namespace korvane {

// An update the server offered: its version, release notes, package address and signature.
struct AvailableUpdate {
  std::string version;
  std::optional<std::string> notes;
  std::string url;
  std::string signature;
};

// The update found by the latest successful check, until an installation takes it.
class PendingUpdate {
 public:
  void replace(std::optional<AvailableUpdate> update);
  std::optional<AvailableUpdate> take();

 private:
  std::mutex mutex_;
  std::optional<AvailableUpdate> update_;
};

// Where updates come from and go to, with the time limits; built once at set-up (tests build
// their own).
struct UpdaterConfig {
  std::string endpoint;              // with the {{target}}, {{arch}}, {{current_version}}, {{bundle_type}} placeholders
  std::string public_key;            // a minisign public key: its key line, or the Base64 text of its file
  std::optional<std::string> ca_file;  // trust this CA instead of the system's
  std::filesystem::path install_dir;   // the installation folder an update replaces
  std::string running_version;
  std::chrono::milliseconds check_limit{30000};
  std::chrono::milliseconds stall_limit{30000};
  std::uint64_t max_package_bytes = 1024ull * 1024 * 1024;
  ExtractLimits extract_limits;
  // How long each program of a new version may take to show that it starts (self-check).
  std::chrono::milliseconds start_check_limit{20000};
  std::chrono::milliseconds first_wait{15000};
  std::chrono::milliseconds period{86400000};
  // How often the background loop looks whether the installation's version changed.
  std::chrono::milliseconds installation_poll{2000};
  // Ends the program through its whole exit path and starts the installed version.
  std::function<void()> restart;
  // Whether the installation's folder can be exchanged in one step there; tests stand in a
  // file system that cannot.
  std::function<Result<bool>(const std::filesystem::path&)> folders_exchangeable = folders_exchangeable_in;
  // How the download writes each block of the package; tests stand in a disk that fills.
  std::function<int(int fd, const char* data, std::size_t size)> write_download = write_all;
};

class Updater {
 public:
  explicit Updater(UpdaterConfig config) : config_(std::move(config)) {}

  const UpdaterConfig& config() const { return config_; }

  // One installation at a time: answers false when one is already under way.
  bool begin_install() { return !installing_.exchange(true); }
  void end_install() { installing_ = false; }

  // The lock of the update this process installed, kept until its new version has confirmed
  // itself or been undone (app/restart.h), or this process ends.
  void keep_update_lock(UpdateLock lock) const;
  // Hands the kept lock over; none when none is kept.
  std::shared_ptr<UpdateLock> release_update_lock() const;

  // Waits up to `duration`; answers false as soon as the updater is stopping.
  bool wait(std::chrono::milliseconds duration);
  // Stops the loop's waits and aborts transfers in flight; for the exit path.
  void stop();
  const std::atomic<bool>& stopping() const { return stopping_; }

 private:
  UpdaterConfig config_;
  std::atomic<bool> installing_{false};
  std::atomic<bool> stopping_{false};
  std::mutex wait_mutex_;
  std::condition_variable wake_;
  mutable std::mutex lock_mutex_;
  mutable std::shared_ptr<UpdateLock> kept_lock_;
};

}  // namespace korvane
