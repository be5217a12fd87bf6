/*
 * Starts a server program as a child process, learns its address from the line it prints when
 * ready, and drives it over HTTPS. The certificates have to exist before the process starts, since
 * it takes their paths as arguments. Routes, the request log and resets all go through control,
 * which trusts the generated CA.
 */
#include "support/fake_https_server.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include "support/temp_env.h"

namespace korvane::testing {

FakeHttpsServer::FakeHttpsServer() : folder_(make_temp_dir("korvane-https-")) {
  certificates_ = make_test_certificates(folder_);
  process_ = std::make_unique<ProgramProcess>(
      std::filesystem::path(KORVANE_BUILD_DIR) / "korvane-fake-update",
      std::vector<std::string>{"--cert", certificates_.server.string(), "--key", certificates_.server_key.string()});
  auto line = process_->wait_out_line("KORVANE_FAKE_UPDATE_READY ", std::chrono::seconds(30));
  if (!line) {
    // origin_ stays empty on this path, which is how ready() comes to answer false.
    ADD_FAILURE() << "korvane-fake-update did not start: " << process_->err();
    return;
  }
  origin_ = line->substr(std::string("KORVANE_FAKE_UPDATE_READY ").size());
  while (!origin_.empty() && (origin_.back() == '\n' || origin_.back() == '\r')) origin_.pop_back();
}

FakeHttpsServer::~FakeHttpsServer() {
  process_.reset();
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

std::string FakeHttpsServer::control(const std::string& method, const std::string& path, const std::string& body) {
  httplib::SSLClient client("127.0.0.1", std::stoi(origin_.substr(origin_.rfind(':') + 1)));
  client.set_ca_cert_path(certificates_.ca.c_str());
  client.enable_server_certificate_verification(true);
  client.set_connection_timeout(std::chrono::seconds(10));
  client.set_read_timeout(std::chrono::seconds(10));
  auto result = method == "GET" ? client.Get(path.c_str()) : client.Post(path.c_str(), body, "application/json");
  if (!result || result->status != 200) {
    ADD_FAILURE() << "control " << path << " failed";
    // Still valid JSON, so requests() parses it to a null value instead of throwing after the
    // recorded failure.
    return "null";
  }
  return result->body;
}

void FakeHttpsServer::route(const nlohmann::json& routes) { control("POST", "/__control/routes", routes.dump()); }

nlohmann::json FakeHttpsServer::requests() { return nlohmann::json::parse(control("GET", "/__control/requests", "")); }

void FakeHttpsServer::reset() { control("POST", "/__control/reset", "null"); }

}  // namespace korvane::testing
