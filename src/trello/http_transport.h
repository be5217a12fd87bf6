#pragma once
// The transport of every Trello request: one libcurl connection cache for the process, made at
// the first request, no redirects followed, only http and https, TLS always verified, a time
// limit to the first answer byte and again between body chunks, reply bodies capped.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/result.h"

namespace korvane {

using FormPairs = std::vector<std::pair<std::string, std::string>>;

// The four transport failure texts.
inline constexpr std::string_view kTransportTimeout = "tempo esgotado";
inline constexpr std::string_view kTransportConnect = "falha de conexão";
inline constexpr std::string_view kTransportOther = "falha de transporte";
inline constexpr std::string_view kTransportUnavailable = "cliente HTTP indisponível";
// Reading a reply body failed after its headers came.
inline constexpr std::string_view kBodyIncomplete = "corpo incompleto";

// The largest reply body read into memory.
inline constexpr std::uint64_t kReplyBodyCap = 64ull * 1024 * 1024;

enum class BodyProblem { None, Incomplete, TooLarge, Refused };

// Receives the reply body in chunks; answers false to stop reading (the body counts as refused).
using BodySink = std::function<bool(std::string_view)>;

struct TransportRequest {
  std::string method;                        // GET, PUT or POST
  std::string url;
  std::optional<std::string> authorization;  // sent as the Authorization header when present
  std::optional<FormPairs> form;             // a form body (with its content type) when present
  // Which statuses have their body read; the body of any other status is dropped unread.
  std::function<bool(std::uint16_t)> wants_body = [](std::uint16_t) { return false; };
  BodySink sink;                             // none: the body is kept in memory up to the cap
};

struct TransportResponse {
  std::uint16_t status = 0;
  std::optional<std::string> location;  // only when the header is printable ASCII and tabs
  std::string body;                     // the body kept in memory (no sink given)
  BodyProblem body_problem = BodyProblem::None;
};

class HttpTransport {
 public:
  virtual ~HttpTransport() = default;
  // One request; a failure is one of the four transport failure texts.
  virtual Result<TransportResponse> send(const TransportRequest& request) = 0;
};

struct CurlTransportOptions {
  std::chrono::milliseconds limit{15000};
  std::optional<std::filesystem::path> ca_file;  // trusted instead of the system store (tests)
};

// The production transport over libcurl.
class CurlTransport : public HttpTransport {
 public:
  explicit CurlTransport(CurlTransportOptions options);
  ~CurlTransport() override;
  Result<TransportResponse> send(const TransportRequest& request) override;

  // For tests: the next creation of the shared client fails (no client until the object ends).
  void fail_client_creation() { fail_creation_ = true; }

 private:
  struct Shared;
  CurlTransportOptions options_;
  bool fail_creation_ = false;
  std::once_flag once_;
  std::unique_ptr<Shared> shared_;
};

// The form encoding of pairs (application/x-www-form-urlencoded).
std::string form_encode(const FormPairs& pairs);

}  // namespace korvane
