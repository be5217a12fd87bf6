/*
 * Sends one HTTP request through libcurl and turns what comes back into a TransportResponse or a
 * failure text. send() makes the shared caches once, sets up a fresh easy handle and lends an
 * Exchange to the callbacks, which run inside curl_easy_perform. on_header settles the status and
 * whether the body is wanted, on_body stores, streams or refuses it, and on_progress enforces the
 * time limit. Trouble before the final headers are complete is a Failure; after that it is
 * reported in body_problem beside the status.
 */
#include "trello/http_transport.h"

#include <curl/curl.h>

#include <cctype>

namespace korvane {

// The connection cache shared by every request of the process, with the locks libcurl asks for.
struct CurlTransport::Shared {
  CURLSH* share = nullptr;
  // One mutex for each kind of shared data. lock_shared uses libcurl's data id as the index, so
  // the array needs CURL_LOCK_DATA_LAST entries.
  std::mutex locks[CURL_LOCK_DATA_LAST];

  ~Shared() {
    if (share) curl_share_cleanup(share);
  }
};

namespace {

void lock_shared(CURL*, curl_lock_data data, curl_lock_access, void* user) {
  static_cast<std::mutex*>(user)[data].lock();
}

void unlock_shared(CURL*, curl_lock_data data, void* user) { static_cast<std::mutex*>(user)[data].unlock(); }

bool printable_or_tab(std::string_view text) {
  for (unsigned char c : text)
    if (c != '\t' && (c < 0x20 || c > 0x7e)) return false;
  return true;
}

std::string trim_header_value(std::string_view value) {
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' ' || value.back() == '\t'))
    value.remove_suffix(1);
  return std::string(value);
}

// The state of one transfer. It lives on the stack of send(), and the callbacks reach it through
// their user pointer.
struct Exchange {
  const TransportRequest* request;
  std::chrono::milliseconds limit;
  std::chrono::steady_clock::time_point last_activity = std::chrono::steady_clock::now();
  curl_off_t last_received = 0;
  bool timed_out = false;
  bool headers_done = false;
  bool location_seen = false;
  std::uint16_t status = 0;
  std::optional<std::string> location;
  std::string body;
  BodyProblem problem = BodyProblem::None;
  bool reading = false;  // the body of this status is read
};

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* x = static_cast<Exchange*>(user);
  const std::size_t bytes = size * count;
  std::string_view line(data, bytes);
  if (line.starts_with("HTTP/")) {
    // A new header block (after an interim 1xx answer): start over.
    x->location.reset();
    x->location_seen = false;
    x->headers_done = false;
    const auto space = line.find(' ');
    if (space != std::string_view::npos && line.size() >= space + 4) {
      int status = 0;
      // Reads the three characters after the first space: `HTTP/1.1 404` gives 4, 40, 404. A
      // non-digit drops the sum to -1000 and later digits keep it negative, so a malformed status
      // ends as 0.
      for (std::size_t i = space + 1; i < space + 4; ++i)
        status = std::isdigit(static_cast<unsigned char>(line[i])) ? status * 10 + (line[i] - '0') : -1000;
      x->status = status > 0 ? static_cast<std::uint16_t>(status) : 0;
    }
    return bytes;
  }
  if (line == "\r\n" || line == "\n") {
    // An empty line ends a header block. After an interim answer such as 100 the final one is
    // still to come, so only 200 and up marks the headers as done. A malformed status, held as 0,
    // fails this test too, and send() then reports a failure.
    if (x->status >= 200) {
      x->headers_done = true;
      x->reading = x->request->wants_body(x->status);
      x->last_activity = std::chrono::steady_clock::now();
    }
    return bytes;
  }
  const auto colon = line.find(':');
  if (colon == std::string_view::npos) return bytes;
  std::string name(line.substr(0, colon));
  for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (name == "location") {
    std::string value = trim_header_value(line.substr(colon + 1));
    // Two Location headers are no usable Location.
    if (x->location_seen || !printable_or_tab(value)) x->location.reset();
    else x->location = std::move(value);
    // Set even when the value was rejected, so a later header cannot supply a location after a bad
    // first one.
    x->location_seen = true;
  }
  return bytes;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* x = static_cast<Exchange*>(user);
  const std::size_t bytes = size * count;
  // Returning 0 for a chunk that holds data makes libcurl stop with a write error. `problem` keeps
  // the reason, so send() can tell an unwanted body from a broken connection.
  if (!x->reading) {
    x->problem = BodyProblem::Refused;
    return 0;
  }
  x->last_activity = std::chrono::steady_clock::now();
  if (x->request->sink) {
    if (!x->request->sink(std::string_view(data, bytes))) {
      x->problem = BodyProblem::Refused;
      return 0;
    }
    return bytes;
  }
  // A body of exactly kReplyBodyCap bytes still fits. The test comes before the append, so the
  // stored body never exceeds the cap.
  if (x->body.size() + bytes > kReplyBodyCap) {
    x->problem = BodyProblem::TooLarge;
    return 0;
  }
  x->body.append(data, bytes);
  return bytes;
}

// The time limit runs to the first answer byte and again between body chunks.
int on_progress(void* user, curl_off_t, curl_off_t now_received, curl_off_t, curl_off_t) {
  auto* x = static_cast<Exchange*>(user);
  const auto now = std::chrono::steady_clock::now();
  // Only received bytes count as activity here, so time spent sending a form does not extend the
  // limit.
  if (now_received != x->last_received) {
    x->last_received = now_received;
    x->last_activity = now;
  }
  if (now - x->last_activity > x->limit) {
    // A nonzero return aborts the transfer with a code that failure_text would map to
    // kTransportOther. The flag lets send() report a timeout instead.
    x->timed_out = true;
    return 1;
  }
  return 0;
}

std::string failure_text(CURLcode code) {
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT: return std::string(kTransportTimeout);
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return std::string(kTransportConnect);
    default: return std::string(kTransportOther);
  }
}

}  // namespace

std::string form_encode(const FormPairs& pairs) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  auto encode = [](const std::string& text, std::string& out) {
    for (unsigned char c : text) {
      // isalnum follows the locale, so the 0x80 test keeps the bytes of multi-byte characters out.
      // They become percent codes: `é` in UTF-8 is C3 A9 and goes out as `%C3%A9`.
      if (std::isalnum(c) && c < 0x80) out += static_cast<char>(c);
      else if (c == '*' || c == '-' || c == '.' || c == '_') out += static_cast<char>(c);
      else if (c == ' ') out += '+';
      else {
        out += '%';
        out += kHex[c >> 4];
        out += kHex[c & 0xf];
      }
    }
  };
  std::string out;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    if (i > 0) out += '&';
    encode(pairs[i].first, out);
    out += '=';
    encode(pairs[i].second, out);
  }
  return out;
}

CurlTransport::CurlTransport(CurlTransportOptions options) : options_(std::move(options)) {}

// Defined here because deleting shared_ needs the full Shared type, which the header only
// declares.
CurlTransport::~CurlTransport() = default;

Result<TransportResponse> CurlTransport::send(const TransportRequest& request) {
  // Runs once for each transport object, even when it fails: shared_ then stays null and later
  // calls answer kTransportUnavailable without another try.
  std::call_once(once_, [this] {
    if (fail_creation_ || curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return;
    auto shared = std::make_unique<Shared>();
    shared->share = curl_share_init();
    if (!shared->share) return;
    // Transfers on different threads may use the share at the same time, and libcurl does no
    // locking of its own for it.
    curl_share_setopt(shared->share, CURLSHOPT_LOCKFUNC, lock_shared);
    curl_share_setopt(shared->share, CURLSHOPT_UNLOCKFUNC, unlock_shared);
    curl_share_setopt(shared->share, CURLSHOPT_USERDATA, shared->locks);
    curl_share_setopt(shared->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    curl_share_setopt(shared->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(shared->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    shared_ = std::move(shared);
  });
  if (!shared_) return Failure{std::string(kTransportUnavailable)};

  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) return Failure{std::string(kTransportOther)};
  CURL* c = curl.get();
  Exchange exchange{&request, options_.limit};
  curl_easy_setopt(c, CURLOPT_SHARE, shared_->share);
  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  // A redirect comes back as a status and a location, which lets trello_send_following_redirects
  // decide at each hop whether to send the credentials.
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  // Keeps libcurl from using signals for its timeouts, which do not work well with several
  // threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options_.limit.count()));
  if (options_.ca_file) curl_easy_setopt(c, CURLOPT_CAINFO, options_.ca_file->c_str());
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &exchange);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &exchange);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &exchange);

  struct curl_slist* headers = nullptr;
  // libcurl would otherwise announce a 100-continue wait on a form body.
  headers = curl_slist_append(headers, "Expect:");
  if (request.authorization) headers = curl_slist_append(headers, ("Authorization: " + *request.authorization).c_str());
  std::string form;
  if (request.form) {
    form = form_encode(*request.form);
    headers = curl_slist_append(headers, "Content-Type: application/x-www-form-urlencoded");
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(form.size()));
    // libcurl keeps this pointer without copying the text, so `form` is declared outside the block
    // to live through curl_easy_perform. POSTFIELDS also turns the request into a POST, which is
    // why another method has to be named in CUSTOMREQUEST.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, form.c_str());
    if (request.method != "POST") curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  } else if (request.method != "GET") {
    // No body, said with a zero length and no content type.
    headers = curl_slist_append(headers, "Content-Type:");
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, "");
    if (request.method != "POST") curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
  const CURLcode code = curl_easy_perform(c);
  // The handle only borrows the header list, so it is freed after the transfer and not before.
  curl_slist_free_all(headers);

  if (!exchange.headers_done) {
    if (exchange.timed_out) return Failure{std::string(kTransportTimeout)};
    return Failure{failure_text(code)};
  }
  TransportResponse response;
  response.status = exchange.status;
  response.location = std::move(exchange.location);
  response.body = std::move(exchange.body);
  response.body_problem = exchange.problem;
  // A reason recorded by on_body wins. Another error after the headers, such as a timeout between
  // chunks, marks the body as Incomplete.
  if (code != CURLE_OK && exchange.problem == BodyProblem::None) response.body_problem = BodyProblem::Incomplete;
  return response;
}

}  // namespace korvane
