#pragma once
// The scripted HTTPS server `korvane-fake-update` run as a child process for one test, with a
// fresh CA and server certificate; routes are set and requests read through its controls.

#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "support/program_process.h"
#include "support/test_certificates.h"

namespace korvane::testing {

class FakeHttpsServer {
 public:
  FakeHttpsServer();  // fails the test (and stays not ready) when the server does not start
  ~FakeHttpsServer();

  bool ready() const { return !origin_.empty(); }
  // "https://127.0.0.1:<port>"
  const std::string& origin() const { return origin_; }
  // The CA file that clients must trust.
  std::string ca_file() const { return certificates_.ca.string(); }
  const std::filesystem::path& folder() const { return folder_; }

  // Adds or replaces routes (see the program's description).
  void route(const nlohmann::json& routes);
  // Every request received so far: [{method, path, query}].
  nlohmann::json requests();
  void reset();

 private:
  std::string control(const std::string& method, const std::string& path, const std::string& body);

  std::filesystem::path folder_;
  TestCertificates certificates_;
  std::unique_ptr<ProgramProcess> process_;
  std::string origin_;
};

}  // namespace korvane::testing
