// Feeds every file of a corpus folder to its fuzz target once: <folder>/<target>/<input>.
// Built in the sanitizer build, so that an input that once made a target fail stays fixed.
// A target that fails aborts the program with the sanitizer's report; the file being fed is
// named first.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "replay_targets.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  const fs::path root = argv[1];
  std::size_t total = 0;
  for (const auto& target : korvane::fuzz::kReplayTargets) {
    const fs::path folder = root / target.name;
    if (!fs::is_directory(folder)) {
      std::fprintf(stderr, "no inputs for %s in %s\n", target.name, folder.c_str());
      return 1;
    }
    std::vector<fs::path> inputs;
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.is_regular_file()) inputs.push_back(entry.path());
    std::sort(inputs.begin(), inputs.end());
    for (const fs::path& input : inputs) {
      std::ifstream in(input, std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)), {});
      std::fprintf(stderr, "%s\r", input.c_str());
      target.run(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
    std::printf("%-20s %zu inputs\n", target.name, inputs.size());
    total += inputs.size();
  }
  std::printf("replayed %zu inputs of %zu targets\n", total, std::size(korvane::fuzz::kReplayTargets));
  return 0;
}
