#pragma once
// A fake Trello on loopback HTTPS, in process: three origins (the API, the web site and a
// foreign host) with one fresh CA, fixed answers per path, scripted answers for the next
// matching request (a status with headers, a delay before the headers, a body that stalls or is
// cut off), and a log of every request. The API answers 401 to a wrong Authorization.

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "support/test_certificates.h"
#include "trello/trello_state.h"

namespace httplib {
class Server;
}

namespace korvane {
class ServerThread;
}

namespace korvane::testing {

struct FakeRequest {
  std::string method;
  std::string path;
  std::string query;  // as sent, without "?"
  std::string body;
  std::string content_type;
  std::optional<std::string> authorization;
};

struct FakeAnswer {
  enum class Body { Whole, Stall, Cut };
  int status = 200;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  std::chrono::milliseconds delay{0};  // before the headers
  Body how = Body::Whole;              // Stall and Cut send the first half of the body first
};

class FakeOrigin {
 public:
  explicit FakeOrigin(const TestCertificates& certificates);
  ~FakeOrigin();

  const std::string& origin() const { return origin_; }  // https://127.0.0.1:<port>
  // The fixed answer of a method and path ("GET /1/members/me").
  void fixed(const std::string& method, const std::string& path, FakeAnswer answer);
  // The answer of the next request of that method and path only; queued in order.
  void next(const std::string& method, const std::string& path, FakeAnswer answer);
  // Requests without this Authorization answer 401 (none: every request passes).
  void require_authorization(std::optional<std::string> value);
  std::vector<FakeRequest> requests() const;
  void clear_requests();

 private:
  void handle(const std::string& method, const void* request, void* response);

  std::unique_ptr<httplib::Server> server_;
  std::unique_ptr<ServerThread> thread_;
  std::string origin_;
  mutable std::mutex mutex_;
  std::condition_variable stopping_changed_;
  bool stopping_ = false;
  std::map<std::string, FakeAnswer> fixed_;
  std::map<std::string, std::vector<FakeAnswer>> next_;
  std::optional<std::string> authorization_;
  std::vector<FakeRequest> requests_;
};

class FakeTrello {
 public:
  FakeTrello();
  ~FakeTrello();

  FakeOrigin& api() { return *api_; }
  FakeOrigin& web() { return *web_; }
  FakeOrigin& foreign() { return *foreign_; }
  // The API root (…/1) and web origin to hand to TrelloState.
  TrelloEndpoints endpoints() const;
  std::filesystem::path ca_file() const { return certificates_.ca; }

 private:
  std::filesystem::path folder_;
  TestCertificates certificates_;
  std::unique_ptr<FakeOrigin> api_, web_, foreign_;
};

}  // namespace korvane::testing
