/*
 * Serves scripted answers over HTTPS on loopback ports. Requests end up in handle, which logs them
 * and picks an answer from the one-shot queue, the authorization check or the fixed table, in that
 * order, with 404 when none applies. One mutex guards scripts, log and stop flag, since a test can
 * change them while handlers run; the flag and its condition variable cut delays short at
 * shutdown. FakeTrello groups three such origins under one set of certificates.
 */
#include "support/fake_trello.h"

#include <httplib.h>

#include <csignal>

#include "shell/loopback/server_thread.h"
#include "support/temp_env.h"

namespace korvane::testing {

FakeOrigin::FakeOrigin(const TestCertificates& certificates)
    : server_(std::make_unique<httplib::SSLServer>(certificates.server.c_str(), certificates.server_key.c_str())) {
  // Writing to a connection the client has closed raises SIGPIPE, which would end the process;
  // ignored, the write fails instead. This holds for the whole process.
  std::signal(SIGPIPE, SIG_IGN);
  for (const char* method : {"GET", "PUT", "POST", "DELETE"}) {
    // The captured pointer refers to a string literal, so it stays valid after the loop. The
    // pattern below matches any path and leaves the choice to handle.
    auto handler = [this, method](const httplib::Request& req, httplib::Response& res) { handle(method, &req, &res); };
    const std::string pattern = ".*";
    if (std::string(method) == "GET") server_->Get(pattern, handler);
    else if (std::string(method) == "PUT") server_->Put(pattern, handler);
    else if (std::string(method) == "POST") server_->Post(pattern, handler);
    else server_->Delete(pattern, handler);
  }
  // Bound before the server thread starts, because the system picks the port and origin_ needs its
  // number.
  const int port = server_->bind_to_any_port("127.0.0.1");
  origin_ = "https://127.0.0.1:" + std::to_string(port);
  thread_ = std::make_unique<ServerThread>(*server_);
}

FakeOrigin::~FakeOrigin() {
  {
    std::lock_guard lock(mutex_);
    // Set under the lock so that a handler about to wait cannot miss it. Delayed and stalled
    // handlers then wake and finish instead of sitting out their time.
    stopping_ = true;
  }
  stopping_changed_.notify_all();
  thread_->stop();
}

void FakeOrigin::fixed(const std::string& method, const std::string& path, FakeAnswer answer) {
  std::lock_guard lock(mutex_);
  // The key is method, space and path without the query, such as "GET /1/boards"; a second call
  // with the same key replaces the answer.
  fixed_[method + " " + path] = std::move(answer);
}

void FakeOrigin::next(const std::string& method, const std::string& path, FakeAnswer answer) {
  std::lock_guard lock(mutex_);
  // Queued answers are used up one per request, in order, before the fixed answer counts again.
  next_[method + " " + path].push_back(std::move(answer));
}

void FakeOrigin::require_authorization(std::optional<std::string> value) {
  std::lock_guard lock(mutex_);
  authorization_ = std::move(value);
}

std::vector<FakeRequest> FakeOrigin::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void FakeOrigin::clear_requests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

void FakeOrigin::handle(const std::string& method, const void* request, void* response) {
  const auto& req = *static_cast<const httplib::Request*>(request);
  auto& res = *static_cast<httplib::Response*>(response);
  FakeAnswer answer{404, "", {}, {}, FakeAnswer::Body::Whole};
  {
    std::unique_lock lock(mutex_);
    FakeRequest logged{method, req.path, "", req.body, req.get_header_value("Content-Type"), std::nullopt};
    const auto mark = req.target.find('?');
    // For the target "/1/cards?limit=5" this keeps "limit=5"; without a question mark the query
    // stays empty.
    if (mark != std::string::npos) logged.query = req.target.substr(mark + 1);
    if (req.has_header("Authorization")) logged.authorization = req.get_header_value("Authorization");
    requests_.push_back(logged);
    const std::string key = method + " " + req.path;
    if (auto queued = next_.find(key); queued != next_.end() && !queued->second.empty()) {
      // Taken before the authorization check, so a queued answer is given whatever header the
      // request carries.
      answer = queued->second.front();
      queued->second.erase(queued->second.begin());
    } else if (authorization_ && logged.authorization != authorization_) {
      // A request without the header gets this too, as an empty optional differs from the required
      // value.
      answer = FakeAnswer{401, "invalid token"};
    } else if (auto found = fixed_.find(key); found != fixed_.end()) {
      answer = found->second;
    }
    // The wait releases the mutex, so other requests and the test can go on during the delay.
    if (answer.delay.count() > 0) stopping_changed_.wait_for(lock, answer.delay, [this] { return stopping_; });
  }
  res.status = answer.status;
  for (const auto& [name, value] : answer.headers) res.set_header(name, value);
  if (answer.how == FakeAnswer::Body::Whole) {
    res.set_content(answer.body, "application/json");
    return;
  }
  // Shared because the provider below runs after this function has returned.
  auto body = std::make_shared<std::string>(answer.body);
  const bool stall = answer.how == FakeAnswer::Body::Stall;
  res.set_content_provider(body->size(), "application/json", [this, body, stall](size_t offset, size_t, httplib::DataSink& sink) {
    if (offset > 0) return false;
    // The full length is announced but half is sent, 5 of 10 bytes for example; returning false
    // then makes httplib drop the connection, so the client sees a body cut short.
    sink.write(body->data(), body->size() / 2);
    if (!stall) return false;
    std::unique_lock lock(mutex_);
    // A stall keeps the connection open and silent for up to 60 s or until the destructor sets the
    // flag.
    stopping_changed_.wait_for(lock, std::chrono::seconds(60), [this] { return stopping_; });
    return false;
  });
}

FakeTrello::FakeTrello() : folder_(make_temp_dir("korvane-trello-")) {
  certificates_ = make_test_certificates(folder_);
  api_ = std::make_unique<FakeOrigin>(certificates_);
  web_ = std::make_unique<FakeOrigin>(certificates_);
  foreign_ = std::make_unique<FakeOrigin>(certificates_);
}

FakeTrello::~FakeTrello() {
  // The origins go before the folder that holds their certificate files.
  api_.reset();
  web_.reset();
  foreign_.reset();
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

// Only the API address carries the "/1" path; the foreign origin is not part of the endpoints.
TrelloEndpoints FakeTrello::endpoints() const { return TrelloEndpoints{api_->origin() + "/1", web_->origin()}; }

}  // namespace korvane::testing
