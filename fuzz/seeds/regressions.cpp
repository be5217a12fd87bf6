#include "seeds.h"

namespace korvane::fuzz {

std::map<std::string, Inputs> regression_inputs() {
  using namespace std::string_literals;
  return {};
}

}  // namespace korvane::fuzz
