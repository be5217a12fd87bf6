/*
 * Gives a test its own folders and environment variables and undoes both afterwards. The
 * constructor makes the folder tree and passes each variable through set, which notes the old
 * value in saved_ before changing it; the destructor replays those notes backwards and then
 * deletes the tree.
 */
#include "support/temp_env.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace korvane::testing {

std::filesystem::path make_temp_dir(const std::string& prefix) {
  // mkdtemp replaces the six X in place, so pattern holds the final path on success.
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

std::string read_file_text(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TempEnv::TempEnv() : root_(make_temp_dir()) {
  std::filesystem::create_directories(data_dir());
  std::filesystem::create_directories(runtime_dir());
  std::filesystem::create_directories(home());
  // Owner only, as the XDG rules ask of a runtime folder.
  std::filesystem::permissions(runtime_dir(), std::filesystem::perms::owner_all);
  set("KORVANE_DATA_DIR", data_dir().string());
  set("XDG_RUNTIME_DIR", runtime_dir().string());
  set("HOME", home().string());
  set("XDG_DATA_HOME", std::nullopt);
  set("XDG_CONFIG_HOME", std::nullopt);
  // Programs started from a test check for updates on a closed loopback port, never on the
  // real update server.
  set("KORVANE_UPDATE_BASE", "https://127.0.0.1:9/harness");
}

TempEnv::~TempEnv() {
  // Newest first, so a variable set twice ends on the value it had before the first set.
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
    if (it->second) setenv(it->first.c_str(), it->second->c_str(), 1);
    else unsetenv(it->first.c_str());
  }
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

void TempEnv::set(const std::string& name, const std::optional<std::string>& value) {
  const char* old = std::getenv(name.c_str());
  saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
  if (value) setenv(name.c_str(), value->c_str(), 1);
  else unsetenv(name.c_str());
}

}  // namespace korvane::testing
