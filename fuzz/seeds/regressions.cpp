#include "seeds.h"

namespace korvane::fuzz {

std::map<std::string, Inputs> regression_inputs() {
  using namespace std::string_literals;
  return {
      // A number beyond a double's range in a core line escaped the line handler as an exception.
      {"core_lines", {"\x03\0{\"type\":2222222222222222222222222222222222222e2222}\n{\"type\":\"run.started\"}"s}},
      // A move-history action whose card has no id was read past its members.
      {"trello_replies", {"\x02\0\n[{\"data\":{\"card\":{\"name\":\"C\"},\"listAfter\":{\"id\":\"l2\"}},"
                          "\"date\":\"2024-03-01T10:20:30.123Z\",\"type\":\"updateCard\"}]\0"s}},
      // An empty public key text handed the Base64 decoder a null buffer.
      {"update_server", {"\x09\0\0\0\0\0\0\0\n"s}},
  };
}

}  // namespace korvane::fuzz
