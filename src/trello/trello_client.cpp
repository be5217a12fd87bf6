/*
 * Builds on the transport to talk to Trello: it reads the stored credentials, forms the
 * authorization value, sends reads and writes and maps their outcome to error kinds and user
 * texts. A read goes from trello_get_json through trello_request to the redirect loop, and its
 * body is parsed by trello_reply_json. A write goes out once through trello_write. The two paths
 * treat a 401 differently: a read takes the token as invalid and deletes it when the error text is
 * made, while a write takes it as a missing permission.
 */
#include "trello/trello_client.h"

#include "secrets/keychain.h"
#include "trello/trello_url.h"

namespace korvane {
namespace {

bool is_redirect(std::uint16_t status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::string offline_text(const std::string& failure) { return "offline: sem rede (" + failure + ")"; }

std::string http_text(std::uint16_t status) {
  const std::string code = std::to_string(status);
  return "http_" + code + ": o Trello respondeu HTTP " + code;
}

// Parsing that refuses an object holding one key twice.
struct DuplicateKeyGuard {
  // Holds one list of keys for each open object, the innermost last, so a key may recur at another
  // depth: {"a":{"a":1}} passes, while {"a":1,"a":2} sets `duplicate`.
  std::vector<std::vector<std::string>> seen;
  bool duplicate = false;

  bool operator()(int, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
    using E = nlohmann::json::parse_event_t;
    if (event == E::object_start) seen.emplace_back();
    else if (event == E::object_end && !seen.empty()) seen.pop_back();
    else if (event == E::key && !seen.empty()) {
      const auto& key = parsed.get_ref<const std::string&>();
      for (const auto& k : seen.back())
        if (k == key) duplicate = true;
      seen.back().push_back(key);
    }
    // True keeps the value in the result. A duplicate does not stop the parse; trello_reply_json
    // looks at the flag afterwards.
    return true;
  }
};

}  // namespace

std::string trello_error_text(const TrelloError& error) {
  switch (error.kind) {
    case TrelloError::Kind::NotConnected: return std::string(kNotConnected);
    case TrelloError::Kind::InvalidToken:
      (void)keychain_delete("trello-token");
      return std::string(kInvalidToken);
    case TrelloError::Kind::RateLimited: return "rate_limited: limite de requisições do Trello";
    case TrelloError::Kind::Http: return http_text(error.status);
    case TrelloError::Kind::Offline: return offline_text(error.failure);
  }
  return std::string(kBadResponse);
}

// Unlike trello_error_text, this leaves the stored token in place, since a token without write
// permission can still serve for reading.
std::string trello_write_error_text(const TrelloWriteError& error) {
  switch (error.kind) {
    case TrelloWriteError::Kind::WritePermissionRequired:
      return "write_permission_required: o token do Trello não tem permissão de escrita";
    case TrelloWriteError::Kind::RateLimited: return "rate_limited: limite de requisições do Trello";
    case TrelloWriteError::Kind::Http: return http_text(error.status);
    case TrelloWriteError::Kind::Offline: return offline_text(error.failure);
  }
  return std::string(kBadResponse);
}

std::string trello_write_error_code(const TrelloWriteError& error) {
  switch (error.kind) {
    case TrelloWriteError::Kind::WritePermissionRequired: return "write_permission_required";
    case TrelloWriteError::Kind::RateLimited: return "rate_limited";
    case TrelloWriteError::Kind::Http: return "http_" + std::to_string(error.status);
    case TrelloWriteError::Kind::Offline: return "offline";
  }
  return "offline";
}

// Takes 1 to 64 ASCII letters and digits. With no `/`, `?` or `%` allowed, an id that passes
// cannot add a path segment or a query to an address.
bool trello_id_valid(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  for (char c : id)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

Result<> trello_id_check(std::string_view id) {
  if (!trello_id_valid(id)) return Failure{std::string(kInvalidId)};
  return {};
}

// Control characters could break the header line, and a quote or backslash would upset the quoted
// values in trello_auth_value. An empty value passes, so callers test for that themselves.
bool credential_sendable(std::string_view value) {
  for (unsigned char c : value)
    if (c < 0x20 || c > 0x7e || c == '"' || c == '\\') return false;
  return true;
}

// Has three outcomes: a failure when the credential store cannot be read, an empty optional when
// there is no usable value, or the value. An unsendable secret counts as absent, so a caller never
// gets one to put in a header.
Result<std::optional<std::string>> trello_secret_read(const std::string& account) {
  auto value = keychain_get(account);
  if (!value) return value.failure();
  if (!*value || (*value)->empty() || !credential_sendable(**value)) return std::optional<std::string>();
  return std::move(*value);
}

Result<std::string> trello_api_key_read() {
  auto key = trello_secret_read("trello-api-key");
  if (!key) return key.failure();
  if (!*key) return Failure{std::string(kNoApiKey)};
  return std::move(**key);
}

// The values go between the quotes unescaped, so both must have passed credential_sendable first.
std::string trello_auth_value(const std::string& key, const std::string& token) {
  return "OAuth oauth_consumer_key=\"" + key + "\", oauth_token=\"" + token + "\"";
}

Result<std::string> trello_auth_header() {
  auto key = trello_api_key_read();
  if (!key) return key.failure();
  auto token = trello_secret_read("trello-token");
  if (!token) return token.failure();
  if (!*token) return Failure{std::string(kNotConnected)};
  return trello_auth_value(*key, **token);
}

Result<std::string> trello_api_url(const TrelloState& state, const std::string& path) {
  // The parse is only a check; what is returned is the plain joined text, not a normalised form.
  auto parsed = parse_url(state.endpoints.api_root + path);
  if (!parsed) return Failure{std::string(kInvalidId)};
  return state.endpoints.api_root + path;
}

std::variant<FollowedResponse, TrelloError> trello_send_following_redirects(TrelloState& state, const std::string& url,
                                                                            const std::optional<std::string>& authorization,
                                                                            BodySink sink) {
  std::string current = url;
  // Counting down from 5 allows at most six requests: five redirects are followed, and a sixth is
  // returned as an Http error with its own status.
  for (int remaining = 5;; --remaining) {
    TransportRequest request;
    request.method = "GET";
    request.url = current;
    // Decided anew at each hop, so a redirect to a host outside Trello does not carry the key and
    // token along.
    if (authorization && is_trello_host_url(state.endpoints, current)) request.authorization = authorization;
    request.wants_body = [](std::uint16_t status) { return status >= 200 && status <= 299; };
    // Copied and not moved, because a later hop needs it again. wants_body turns down redirect
    // bodies, so the sink gets data only from a 2xx answer.
    request.sink = sink;
    auto sent = state.transport->send(request);
    if (!sent) return TrelloError{TrelloError::Kind::Offline, 0, sent.error()};
    TransportResponse& response = *sent;
    if (!is_redirect(response.status)) return FollowedResponse{std::move(response), std::move(current)};
    const TrelloError refused{TrelloError::Kind::Http, response.status};
    if (!response.location) return refused;
    // The location is resolved against the address just requested, so a relative one works at each
    // hop.
    auto next = resolve_location(current, *response.location);
    if (!next || remaining == 0) return refused;
    current = std::move(*next);
  }
}

Outcome<TrelloError> trello_request(TrelloState& state, const std::string& url, const std::optional<std::string>& authorization,
                                    BodySink sink) {
  auto followed = trello_send_following_redirects(state, url, authorization, std::move(sink));
  if (auto* error = std::get_if<TrelloError>(&followed)) return *error;
  TransportResponse& response = std::get<FollowedResponse>(followed).response;
  // A 2xx reply can still carry a body_problem; trello_reply_json checks it when the body is
  // parsed.
  if (response.status >= 200 && response.status <= 299) return std::move(response);
  if (response.status == 401) return TrelloError{TrelloError::Kind::InvalidToken};
  if (response.status == 429) return TrelloError{TrelloError::Kind::RateLimited};
  return TrelloError{TrelloError::Kind::Http, response.status};
}

// Follows no redirect, so a 302 ends as an Http error with status 302 and the form is not sent a
// second time.
Outcome<TrelloWriteError> trello_write(TrelloState& state, const std::string& method, const std::string& url,
                                       const std::string& authorization, std::optional<FormPairs> form) {
  TransportRequest request;
  request.method = method;
  request.url = url;
  if (is_trello_host_url(state.endpoints, url)) request.authorization = authorization;
  request.form = std::move(form);
  request.wants_body = [](std::uint16_t status) { return status >= 200 && status <= 299; };
  auto sent = state.transport->send(request);
  if (!sent) return TrelloWriteError{TrelloWriteError::Kind::Offline, 0, sent.error()};
  TransportResponse& response = *sent;
  if (response.status == 401) return TrelloWriteError{TrelloWriteError::Kind::WritePermissionRequired};
  if (response.status == 429) return TrelloWriteError{TrelloWriteError::Kind::RateLimited};
  if (response.status < 200 || response.status > 299) return TrelloWriteError{TrelloWriteError::Kind::Http, response.status};
  // The 2xx status had already come, so Trello may have carried out the write although the caller
  // sees an offline error.
  if (response.body_problem == BodyProblem::Incomplete)
    return TrelloWriteError{TrelloWriteError::Kind::Offline, 0, std::string(kBodyIncomplete)};
  return std::move(response);
}

Result<nlohmann::json> trello_reply_json(const TransportResponse& response) {
  if (response.body_problem == BodyProblem::Incomplete) return Failure{offline_text(std::string(kBodyIncomplete))};
  if (response.body_problem != BodyProblem::None) return Failure{std::string(kBadResponse)};
  DuplicateKeyGuard guard;
  // std::ref makes the parser use this guard and not a copy, whose `duplicate` flag would be lost.
  // The false turns parse exceptions off, so bad JSON comes back as a discarded value.
  nlohmann::json parsed = nlohmann::json::parse(response.body, std::ref(guard), false);
  if (parsed.is_discarded() || guard.duplicate) return Failure{std::string(kBadResponse)};
  return parsed;
}

// The authorization is passed in and not read from the store, which lets trello_connect try a
// token that has not been saved yet.
Result<nlohmann::json> trello_get_json(TrelloState& state, const std::string& path, const std::string& authorization) {
  auto url = trello_api_url(state, path);
  if (!url) return url.failure();
  auto outcome = trello_request(state, *url, authorization);
  if (auto* error = std::get_if<TrelloError>(&outcome)) return Failure{trello_error_text(*error)};
  return trello_reply_json(std::get<TransportResponse>(outcome));
}

std::string trello_write_failure(TrelloState& state, const TrelloWriteError& error) {
  // Remembers the refusal beyond this one call; trello_connect lowers the flag once a new token is
  // stored.
  if (error.kind == TrelloWriteError::Kind::WritePermissionRequired) state.write_permission_missing.exchange(true);
  return trello_write_error_text(error);
}

}  // namespace korvane
