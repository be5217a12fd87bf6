// Writes the seed corpus of every fuzz target: <folder>/<target>/seed-N and regression-N.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "seeds.h"

namespace fs = std::filesystem;

namespace {

// Numbers start at 0 within each list, and a file of the same name is overwritten. Each stream is
// a temporary, closed at the end of its statement.
void write_all(const fs::path& root, const std::map<std::string, korvane::fuzz::Inputs>& inputs, const char* prefix) {
  for (const auto& [target, list] : inputs) {
    fs::create_directories(root / target);
    for (std::size_t i = 0; i < list.size(); ++i)
      std::ofstream(root / target / (prefix + std::to_string(i)), std::ios::binary | std::ios::trunc) << list[i];
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  const fs::path root = argv[1];
  // Both sets go into the same target folders; the different prefixes keep seed-0 and regression-0
  // apart.
  write_all(root, korvane::fuzz::seed_inputs(), "seed-");
  write_all(root, korvane::fuzz::regression_inputs(), "regression-");
  return 0;
}
