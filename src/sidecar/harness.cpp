/*
 * Picks the harness folder first, from the environment or from beside the executable, then reads
 * the version out of that folder's plugin manifest. Having no folder to name is the one failure
 * reported; whether the folder exists is not checked here.
 */
#include "sidecar/harness.h"

#include <cstdlib>
#include <filesystem>

#include "platform/regular_file.h"

namespace korvane {

namespace {

std::string trim(const std::string& text) {
  const char* space = " \t\r\n\f\v";
  auto first = text.find_first_not_of(space);
  if (first == std::string::npos) return {};
  // For "  ab " the first kept index is 2 and the last is 3, so the length is 3 - 2 + 1 = 2.
  return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// The program's resource folder: the folder of the running executable.
std::optional<std::filesystem::path> resource_folder() {
  std::error_code error;
  auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || self.empty()) return std::nullopt;
  return self.parent_path();
}

}  // namespace

std::optional<std::string> resolve_harness_root(std::string& error) {
  if (const char* value = std::getenv("KORVANE_HARNESS_ROOT")) {
    std::string trimmed = trim(value);
    if (!trimmed.empty()) return trimmed;
  }
  if (auto folder = resource_folder()) return (*folder / "harness").string();
  error = "asset not found: harness root";
  return std::nullopt;
}

std::optional<nlohmann::ordered_json> harness_info(std::string& error) {
  auto root = resolve_harness_root(error);
  if (!root) return std::nullopt;
  nlohmann::ordered_json info;
  info["root"] = *root;
  // Set before the manifest is read, so the key is there, as null, whatever the manifest holds.
  info["version"] = nullptr;
  // A manifest that cannot be read (missing, a folder, a FIFO, not readable) has no version.
  const auto file = read_regular_file((std::filesystem::path(*root) / ".claude-plugin" / "plugin.json").string());
  if (file) {
    // With exceptions off, malformed JSON gives a discarded value, which is not an object and so
    // leaves the version null.
    auto manifest = nlohmann::json::parse(file.bytes, nullptr, false);
    if (manifest.is_object() && manifest.contains("version") && manifest["version"].is_string())
      info["version"] = manifest["version"].get<std::string>();
  }
  return info;
}

}  // namespace korvane
