#include "updater/update_install.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "platform/archive_extract.h"
#include "platform/folder_swap.h"
#include "platform/https_get.h"
#include "platform/tree_removal.h"
#include "updater/package_signature.h"
#include "updater/previous_installation.h"
#include "updater/program_start_check.h"
#include "updater/release_binding.h"
#include "updater/update_check.h"
#include "updater/update_leftovers.h"
#include "updater/update_lock.h"
#include "updater/unswapped_update.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

constexpr const char* kInstallMarker = "korvane-install.json";

// Removes what it names when it goes, whatever its folders' modes, unless released.
class Leftover {
 public:
  explicit Leftover(fs::path path) : path_(std::move(path)) {}
  ~Leftover() { remove(); }
  // Removes it now (once).
  void remove() {
    if (path_.empty()) return;
    if (auto removed = remove_tree(path_); !removed) {
      std::fprintf(stderr, "[updater] não foi possível remover %s: %s\n", path_.c_str(), removed.error().c_str());
      std::fflush(stderr);
    }
    path_.clear();
  }
  Leftover(const Leftover&) = delete;
  Leftover& operator=(const Leftover&) = delete;
  const fs::path& path() const { return path_; }
  void release() { path_.clear(); }

 private:
  fs::path path_;
};

Result<> check_installable(const fs::path& dir) {
  std::error_code error;
  if (!fs::is_regular_file(dir / kInstallMarker, error))
    return Failure{"esta instalação não se atualiza sozinha (falta " + (dir / kInstallMarker).string() + ")"};
  if (::access(dir.parent_path().c_str(), W_OK) != 0)
    return Failure{"sem permissão de escrita em " + dir.parent_path().string()};
  return {};
}

// Without an exchange in one step, a crash between renames could leave no program at D. The
// trial folders are made inside the update's marked temporary folder, on D's file system: an
// update killed during the trial leaves them where the next check and the uninstall find them.
Result<> check_exchangeable(const UpdaterConfig& config, const fs::path& scratch) {
  auto exchangeable = config.folders_exchangeable(scratch);
  if (!exchangeable) return Failure{"não foi possível testar a troca da pasta da instalação: " + exchangeable.error()};
  if (!*exchangeable) return Failure{"a pasta da instalação não pode ser trocada de uma vez neste sistema de arquivos"};
  return {};
}

// A signature holds for any package ever signed with the key: only its trusted comment says
// which version and machine the package was made for.
Result<> check_release_binding(const std::string& trusted_comment, const std::string& version) {
  if (trusted_comment != release_trusted_comment(version))
    return Failure{"o pacote assinado é de outra versão ou de outra máquina"};
  return {};
}

// The package's description, program and core are files of its own: a link (a package holds
// none) is never followed out of the folder.
bool holds_installation_files(const fs::path& folder) {
  for (const char* name : {kInstallMarker, "korvane", "korvane-core"}) {
    std::error_code error;
    if (!fs::is_regular_file(fs::symlink_status(folder / name, error))) return false;
  }
  return true;
}

// A version kept beside D whose record names another version than this program's was installed
// by another process of this installation, and that version has not yet confirmed itself: its
// way back must stay, and its installer may still be waiting for its word.
Result<> check_no_update_awaits(const UpdaterConfig& config) {
  const auto record = previous_installation(config.install_dir);
  if (!record || record->installed == config.running_version) return {};
  return Failure{"a versão " + record->installed + ", instalada por outro processo do Korvane, ainda não confirmou que inicia"};
}

// The unpacked version's folder inside the temporary folder; it starts private.
Result<fs::path> make_unpack_folder(const fs::path& scratch) {
  const fs::path folder = scratch / "new";
  if (::mkdir(folder.c_str(), 0700) != 0)
    return Failure{"não foi possível criar a pasta da nova versão: " + std::generic_category().message(errno)};
  return folder;
}

// A write refused for want of space; a quota that is used up counts as a full disk.
bool out_of_space(int error) { return error == ENOSPC || error == EDQUOT; }

// A size in MB, rounded up: what an update needs is never understated.
std::string megabytes(std::uint64_t bytes) {
  constexpr std::uint64_t kMegabyte = 1000 * 1000;
  return std::to_string((bytes + kMegabyte - 1) / kMegabyte) + " MB";
}

// What the update answers when the disk holding `folder` is full: what it needed, and how much
// is free once the update's own files are gone (the caller removes them first), in whole MB.
std::string disk_full_text(const fs::path& folder, const std::string& needed) {
  std::string text = "disco cheio em " + folder.string() + ": " + needed;
  struct statvfs space{};
  if (::statvfs(folder.c_str(), &space) == 0)
    text += "; há " + std::to_string(static_cast<std::uint64_t>(space.f_bavail) * space.f_frsize / (1000 * 1000)) +
            " MB livres";
  return text;
}

Result<> download(const Updater& updater, const std::string& url, const fs::path& file, FileDownload& written) {
  const UpdaterConfig& config = updater.config();
  HttpsGetOptions options;
  options.total_limit = std::chrono::hours(1);
  options.stall_limit = config.stall_limit;
  options.max_bytes = config.max_package_bytes;
  options.accept = "application/octet-stream";
  options.ca_file = config.ca_file;
  options.abort = &updater.stopping();
  options.write_block = config.write_download;
  auto answer = https_get_to_file(url, file, options, written);
  if (!answer) return Failure{"download falhou: " + answer.error()};
  if (answer->status != 200) return Failure{"download respondeu " + std::to_string(answer->status)};
  return {};
}

// Gives the extracted version the previous folder's name, writes who installed what beside
// it, and exchanges it with D: D then holds the new version and the previous folder the old.
// On failure D is untouched and neither the folder nor the record is left.
// A step refused for want of space sets `no_space` (the record's writer leaves its write's errno).
Result<> swap_in(const UpdaterConfig& config, const fs::path& extracted, const std::string& replaced,
                 const std::string& version, bool& no_space) {
  const fs::path dir = config.install_dir;
  if (::rename(extracted.c_str(), previous_folder(dir).c_str()) != 0) {
    no_space = out_of_space(errno);
    return Failure{"não foi possível preparar a nova versão: " + std::generic_category().message(errno)};
  }
  Leftover staged(previous_folder(dir));
  Leftover record(previous_record_file(dir));
  if (auto written = write_install_record(dir, InstallRecord{replaced, version}); !written) {
    no_space = out_of_space(errno);
    return Failure{"não foi possível registrar a versão anterior: " + written.error()};
  }
  if (auto swapped = exchange_folders(previous_folder(dir), dir); !swapped)
    return Failure{"não foi possível trocar a pasta da instalação: " + swapped.error()};
  staged.release();
  record.release();
  return {};
}

}  // namespace

Result<UpdateLock> download_and_install(const Updater& updater, const AvailableUpdate& update) {
  const UpdaterConfig& config = updater.config();
  const fs::path dir = config.install_dir;
  if (auto installable = check_installable(dir); !installable) return installable.failure();
  auto key = parse_signing_key(config.public_key);
  if (!key) return key.failure();
  // Another process of this installation may be updating it: everything beside D waits for
  // the lock, which also keeps every sweep away from this update's temporary folder.
  auto lock = UpdateLock::for_update(dir);
  if (!lock) return lock.failure();
  if (auto cleared = clear_unswapped_update(dir, *lock)) {
    std::fprintf(stderr, "%s\n", cleared->c_str());
    std::fflush(stderr);
  }
  if (auto settled = check_no_update_awaits(config); !settled) return settled.failure();
  // The version kept as the way back must be one that ran in D: this process's, and D's.
  if (auto same = check_runs_the_installed_version(config); !same) return same.failure();
  if (installed_version(dir) == update.version) return Failure{"a versão " + update.version + " já está instalada"};
  // A version still kept from this version's own update is a leftover: this program runs, so
  // that update was confirmed.
  if (auto discarded = discard_previous_installation(dir, *lock); !discarded)
    return Failure{"não foi possível remover a versão anterior guardada: " + discarded.error()};
  remove_update_leftovers(dir, *lock);

  auto scratch_path = make_update_scratch(dir, *lock);
  if (!scratch_path) return scratch_path.failure();
  Leftover scratch(*scratch_path);
  if (auto exchangeable = check_exchangeable(config, scratch.path()); !exchangeable) return exchangeable.failure();
  const fs::path package = scratch.path() / "package.tar.gz";
  // A full disk is said as such, with what the update needs and what is free without it.
  const fs::path disk = dir.parent_path();
  FileDownload written;
  if (auto fetched = download(updater, update.url, package, written); !fetched) {
    if (!out_of_space(written.write_error)) return fetched.failure();
    scratch.remove();
    return Failure{disk_full_text(disk, written.announced ? "o download da atualização precisa de " + megabytes(*written.announced)
                                                          : "o download da atualização precisa de pelo menos " +
                                                                megabytes(written.received))};
  }
  auto trusted_comment = verify_package_signature(package, update.signature, *key);
  if (!trusted_comment) return trusted_comment.failure();
  if (auto bound = check_release_binding(*trusted_comment, update.version); !bound) return bound.failure();

  auto fresh = make_unpack_folder(scratch.path());
  if (!fresh) return fresh.failure();
  ExtractNoSpace no_space;
  if (auto extracted = extract_tar_gz(package, *fresh, config.extract_limits, &no_space); !extracted) {
    if (no_space.error == 0) return extracted.failure();
    std::error_code error;
    const std::uint64_t package_bytes = fs::file_size(package, error);
    scratch.remove();
    return Failure{disk_full_text(disk, "a atualização precisa de " + megabytes(package_bytes + no_space.unpacked_bytes) +
                                            " para o pacote e a versão descompactada")};
  }
  if (!holds_installation_files(*fresh)) return Failure{"pacote sem korvane, korvane-core e korvane-install.json"};
  if (installed_version(*fresh) != update.version) return Failure{"o pacote assinado é de outra versão ou de outra máquina"};
  // Once in place, only the new version itself could confirm or undo the update: one that
  // cannot even load would leave the installation unable to start, and one that says it is
  // another version would claim the signed one's name.
  auto said = check_programs_start(*fresh, config.start_check_limit);
  if (!said) return Failure{"a nova versão não inicia neste sistema: " + said.error()};
  if (auto named = check_self_check_version(*said, update.version); !named) return named.failure();
  // The new folder takes the old one's permissions (a temporary folder starts private).
  struct stat old_folder{};
  if (::stat(dir.c_str(), &old_folder) == 0) ::chmod(fresh->c_str(), old_folder.st_mode & 07777);
  const std::string replaced = installed_version(dir).value_or(config.running_version);
  bool swap_out_of_space = false;
  if (auto swapped = swap_in(config, *fresh, replaced, update.version, swap_out_of_space); !swapped) {
    if (!swap_out_of_space) return swapped.failure();
    scratch.remove();
    return Failure{disk_full_text(disk, "não foi possível trocar a pasta da instalação")};
  }
  return std::move(*lock);
}

Result<std::optional<std::string>> install_update(const Updater& updater, PendingUpdate& pending) {
  auto update = pending.take();
  if (!update) {
    auto found = check_for_update(updater, pending);
    if (!found) return found.failure();
    if (!*found) return std::optional<std::string>();
    update = pending.take();
    if (!update) return Failure{"atualização não encontrada"};
  }
  auto installed = download_and_install(updater, *update);
  if (!installed) {
    const std::string text = "atualização " + update->version + " recusada: " + installed.error();
    std::fprintf(stderr, "[updater] %s\n", text.c_str());
    std::fflush(stderr);
    return Failure{text};
  }
  updater.keep_update_lock(std::move(*installed));
  return std::optional<std::string>(update->version);
}

}  // namespace korvane
