#pragma once
// An isolated environment for one test: a fresh temporary folder holding the data directory
// (KORVANE_DATA_DIR), the runtime folder (XDG_RUNTIME_DIR) and the home folder (HOME), with the
// update server base (KORVANE_UPDATE_BASE) on a closed loopback port. The
// previous values come back when it goes out of scope.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace korvane::testing {

class TempEnv {
 public:
  TempEnv();
  ~TempEnv();
  TempEnv(const TempEnv&) = delete;
  TempEnv& operator=(const TempEnv&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path data_dir() const { return root_ / "data"; }
  std::filesystem::path runtime_dir() const { return root_ / "run"; }
  std::filesystem::path home() const { return root_ / "home"; }

  // Sets (or, with nullopt, unsets) a variable for the rest of the test; restored afterwards.
  void set(const std::string& name, const std::optional<std::string>& value);

 private:
  std::filesystem::path root_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A fresh empty folder under the system's temporary folder, removed by the caller.
std::filesystem::path make_temp_dir(const std::string& prefix = "korvane-test-");

// The whole content of a file as bytes; empty when it cannot be read.
std::string read_file_text(const std::filesystem::path& file);

}  // namespace korvane::testing
