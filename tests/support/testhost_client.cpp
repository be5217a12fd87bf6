/*
 * Parses the host's READY line into a port and a token and sends requests with both. The
 * constructor sets client only when the line matches, so windows and call need a line that did.
 */
#include "support/testhost_client.h"

#include <regex>

#include <gtest/gtest.h>

namespace korvane::testing {

TestHostClient::TestHostClient(const std::string& ready_line) {
  std::smatch m;
  if (!std::regex_match(ready_line, m, std::regex(R"(KORVANE_TESTHOST_READY http://127\.0\.0\.1:(\d+)/ (\w+)\n?)"))) {
    ADD_FAILURE() << "not a READY line: " << ready_line;
    return;
  }
  client = std::make_unique<httplib::Client>("127.0.0.1", std::stoi(m[1]));
  client->set_read_timeout(std::chrono::seconds(60));
  token = {{"X-Korvane-Token", m[2]}};
}

nlohmann::json TestHostClient::windows() {
  auto answer = client->Get("/__test/windows", token);
  // No answer at all gives a JSON null instead of a parse error.
  return answer ? nlohmann::json::parse(answer->body) : nlohmann::json();
}

httplib::Result TestHostClient::call(const std::string& command, const nlohmann::json& args) {
  return client->Post("/ipc/" + command + "?label=main", token, args.dump(), "application/json");
}

}  // namespace korvane::testing
