#pragma once
// A client of a running korvane-testhost, built from the line it prints when ready: every
// request carries the host's token, and commands are called as window `main` calls them.

#include <memory>
#include <string>

#include <httplib.h>
#include <nlohmann/json.hpp>

namespace korvane::testing {

struct TestHostClient {
  std::unique_ptr<httplib::Client> client;
  httplib::Headers token;

  // Fails the test (and leaves `client` empty) when `ready_line` is not the READY line.
  explicit TestHostClient(const std::string& ready_line);

  // GET /__test/windows, decoded.
  nlohmann::json windows();
  // POST /ipc/<command> with `args` as the JSON body.
  httplib::Result call(const std::string& command, const nlohmann::json& args);
};

}  // namespace korvane::testing
