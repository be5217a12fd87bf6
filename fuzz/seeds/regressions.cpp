#include "seeds.h"

namespace korvane::fuzz {

std::map<std::string, Inputs> regression_inputs() {
  using namespace std::string_literals;
  return {
      // An empty public key text handed the Base64 decoder a null buffer.
      {"update_server", {"\x09\0\0\0\0\0\0\0\n"s}},
  };
}

}  // namespace korvane::fuzz
