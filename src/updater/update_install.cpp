#include "updater/update_install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "platform/archive_extract.h"
#include "platform/folder_swap.h"
#include "platform/https_get.h"
#include "updater/package_signature.h"
#include "updater/update_check.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

constexpr const char* kInstallMarker = "korvane-install.json";

// Removes what it names when it goes, unless released.
class Leftover {
 public:
  explicit Leftover(fs::path path) : path_(std::move(path)) {}
  ~Leftover() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  Leftover(const Leftover&) = delete;
  Leftover& operator=(const Leftover&) = delete;
  const fs::path& path() const { return path_; }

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

Result<fs::path> make_temp_file(const fs::path& beside) {
  std::string pattern = (beside.parent_path() / ("." + beside.filename().string() + "-update-XXXXXX")).string();
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return Failure{"não foi possível criar o arquivo do download: " + std::generic_category().message(errno)};
  ::close(fd);
  return fs::path(pattern);
}

Result<fs::path> make_temp_folder(const fs::path& beside) {
  std::string pattern = (beside.parent_path() / ("." + beside.filename().string() + "-new-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr)
    return Failure{"não foi possível criar a pasta da nova versão: " + std::generic_category().message(errno)};
  return fs::path(pattern);
}

Result<> download(const Updater& updater, const std::string& url, const fs::path& file) {
  const UpdaterConfig& config = updater.config();
  HttpsGetOptions options;
  options.total_limit = std::chrono::hours(1);
  options.stall_limit = config.stall_limit;
  options.max_bytes = config.max_package_bytes;
  options.accept = "application/octet-stream";
  options.ca_file = config.ca_file;
  options.abort = &updater.stopping();
  auto answer = https_get_to_file(url, file, options);
  if (!answer) return Failure{"download falhou: " + answer.error()};
  if (answer->status != 200) return Failure{"download respondeu " + std::to_string(answer->status)};
  return {};
}

}  // namespace

Result<> download_and_install(const Updater& updater, const AvailableUpdate& update) {
  const fs::path dir = updater.config().install_dir;
  if (auto installable = check_installable(dir); !installable) return installable;
  auto key = parse_signing_key(updater.config().public_key);
  if (!key) return key.failure();

  auto package_path = make_temp_file(dir);
  if (!package_path) return package_path.failure();
  Leftover package(*package_path);
  if (auto fetched = download(updater, update.url, package.path()); !fetched) return fetched;
  if (auto verified = verify_package_signature(package.path(), update.signature, *key); !verified) return verified;

  auto fresh_path = make_temp_folder(dir);
  if (!fresh_path) return fresh_path.failure();
  Leftover fresh(*fresh_path);
  if (auto extracted = extract_tar_gz(package.path(), fresh.path()); !extracted) return extracted;
  std::error_code error;
  if (!fs::is_regular_file(fresh.path() / kInstallMarker, error) || !fs::is_regular_file(fresh.path() / "korvane", error))
    return Failure{"pacote sem korvane e korvane-install.json"};
  // The new folder takes the old one's permissions (a temporary folder starts private).
  struct stat old_folder{};
  if (::stat(dir.c_str(), &old_folder) == 0) ::chmod(fresh.path().c_str(), old_folder.st_mode & 07777);

  // After the exchange, the temporary name holds the old version, which goes with it.
  if (auto swapped = exchange_folders(fresh.path(), dir); !swapped)
    return Failure{"não foi possível trocar a pasta da instalação: " + swapped.error()};
  return {};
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
  if (auto installed = download_and_install(updater, *update); !installed) {
    const std::string text = "atualização " + update->version + " recusada: " + installed.error();
    std::fprintf(stderr, "[updater] %s\n", text.c_str());
    std::fflush(stderr);
    return Failure{text};
  }
  return std::optional<std::string>(update->version);
}

}  // namespace korvane
