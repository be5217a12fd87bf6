#include "launcher/cli_link.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "platform/current_exe.h"
#include "platform/executable_lookup.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

constexpr const char* kCommandName = "korvane";

Result<fs::path> link_path() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') return Failure{"HOME indefinido: não há onde instalar o comando `korvane`"};
  return fs::path(home) / ".local" / "bin" / kCommandName;
}

// The program the link points at: the `korvane` in the running program's own folder, which an
// update replaces in place, so the link survives it.
Result<fs::path> link_target() {
  auto self = current_executable();
  if (!self) return self.failure();
  return self->parent_path() / kCommandName;
}

enum class Occupant { Nothing, OurLink, Foreign };

Occupant occupant(const fs::path& link, const fs::path& target) {
  struct stat st{};
  if (::lstat(link.c_str(), &st) != 0) return errno == ENOENT ? Occupant::Nothing : Occupant::Foreign;
  if (!S_ISLNK(st.st_mode)) return Occupant::Foreign;
  // Ours when it leads to the program itself, however its text spells the way there (an
  // installation writes the canonical path, this program the path it was started from).
  std::error_code error;
  const bool same = fs::equivalent(link, target, error);
  return !error && same ? Occupant::OurLink : Occupant::Foreign;
}

std::string foreign(const fs::path& link) {
  return "já existe um `korvane` em " + link.string() + " que não é deste aplicativo";
}

}  // namespace

CliCommand find_cli_command(const std::string& search_path) {
  auto link = link_path();
  auto target = link_target();
  if (link && target && occupant(*link, *target) == Occupant::OurLink) return {true, link->string()};
  if (auto found = find_executable(kCommandName, search_path)) return {true, std::move(*found)};
  return {};
}

Result<> install_cli_link() {
  auto link = link_path();
  if (!link) return link.failure();
  auto target = link_target();
  if (!target) return target.failure();
  switch (occupant(*link, *target)) {
    case Occupant::OurLink: return {};
    case Occupant::Foreign: return Failure{foreign(*link)};
    case Occupant::Nothing: break;
  }
  if (::access(target->c_str(), X_OK) != 0) return Failure{"o programa " + target->string() + " não existe ou não é executável"};
  std::error_code error;
  fs::create_directories(link->parent_path(), error);
  if (error) return Failure{"não foi possível criar " + link->parent_path().string() + ": " + error.message()};
  // symlink() never replaces: something that appeared meanwhile is left alone.
  if (::symlink(target->c_str(), link->c_str()) != 0) {
    if (errno == EEXIST) return Failure{foreign(*link)};
    return Failure{"não foi possível criar " + link->string() + ": " + std::strerror(errno)};
  }
  return {};
}

Result<> remove_cli_link() {
  auto link = link_path();
  if (!link) return link.failure();
  auto target = link_target();
  if (!target) return target.failure();
  switch (occupant(*link, *target)) {
    case Occupant::Nothing: return {};
    case Occupant::Foreign: return Failure{foreign(*link) + "; nada foi removido"};
    case Occupant::OurLink: break;
  }
  if (::unlink(link->c_str()) != 0 && errno != ENOENT)
    return Failure{"não foi possível remover " + link->string() + ": " + std::strerror(errno)};
  return {};
}

}  // namespace korvane
