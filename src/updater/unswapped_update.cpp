/*
 * Clears the record of an update whose version the installation folder does not hold, and words
 * the outcome as a log line. The form without a lock looks first and takes the lock only when the
 * record seems stale. It then hands over to the form that works under the lock, which may still
 * find nothing to clear.
 */
#include "updater/unswapped_update.h"

#include "updater/previous_installation.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

bool looks_unswapped(const fs::path& install_dir) {
  const auto record = previous_installation(install_dir);
  // An installed version that cannot be told counts as different, since an empty optional equals
  // no string.
  return record && record->installed != installed_version(install_dir);
}

}  // namespace

std::optional<std::string> clear_unswapped_update(const fs::path& install_dir, const UpdateLock& held) {
  auto cleared = discard_unswapped_update(install_dir, held);
  if (!cleared) return "[updater] o registro de uma atualização que não trocou a pasta " + install_dir.string() +
                       " não foi removido: " + cleared.error();
  if (!*cleared) return std::nullopt;
  return "[updater] a atualização para a versão " + (*cleared)->installed + " não chegou a trocar a pasta " +
         install_dir.string() + " (que tem a versão " + installed_version(install_dir).value_or("desconhecida") +
         "); seu registro e a pasta guardada foram removidos";
}

std::optional<std::string> clear_unswapped_update(const fs::path& install_dir) {
  if (install_dir.empty() || !looks_unswapped(install_dir)) return std::nullopt;
  auto lock = UpdateLock::for_update(install_dir);
  // Any failure to take the lock ends quietly here.
  if (!lock) return std::nullopt;
  return clear_unswapped_update(install_dir, *lock);
}

}  // namespace korvane
