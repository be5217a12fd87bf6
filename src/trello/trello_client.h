#pragma once
// The request layer of every Trello command: credentials from the credential store, the
// Authorization value, reads that follow redirects by hand and writes that never do, and the
// error texts, each beginning with a stable code.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "trello/trello_state.h"
#include "util/result.h"

namespace korvane {

inline constexpr std::string_view kInvalidId = "invalid_id: id do Trello inválido";
inline constexpr std::string_view kNoApiKey = "no_api_key: informe a API key do Trello em Configurações › Trello";
inline constexpr std::string_view kNotConnected = "not_connected: Trello não conectado";
inline constexpr std::string_view kInvalidToken = "invalid_token: token do Trello inválido ou revogado";
inline constexpr std::string_view kBadResponse = "bad_response: resposta inesperada do Trello";
inline constexpr std::string_view kOpenFailed = "open_failed: não foi possível abrir o navegador";

struct TrelloError {
  enum class Kind { NotConnected, InvalidToken, RateLimited, Http, Offline };
  Kind kind;
  std::uint16_t status = 0;  // Http
  std::string failure;       // Offline: the transport failure text
};

struct TrelloWriteError {
  enum class Kind { WritePermissionRequired, RateLimited, Http, Offline };
  Kind kind;
  std::uint16_t status = 0;
  std::string failure;
};

// A read error's text; an InvalidToken first deletes the stored token.
std::string trello_error_text(const TrelloError& error);
std::string trello_write_error_text(const TrelloWriteError& error);
std::string trello_write_error_code(const TrelloWriteError& error);

// 1 to 64 ASCII letters and digits.
bool trello_id_valid(std::string_view id);
Result<> trello_id_check(std::string_view id);

// Whether a key or token may be written into the Authorization header: printable ASCII without
// `"` and `\`. A stored value that is not counts as absent.
bool credential_sendable(std::string_view value);

// A credential-store account's value; empty or unsendable values count as absent.
Result<std::optional<std::string>> trello_secret_read(const std::string& account);
Result<std::string> trello_api_key_read();
std::string trello_auth_value(const std::string& key, const std::string& token);
// The Authorization value from the stored key and token.
Result<std::string> trello_auth_header();

template <class E>
using Outcome = std::variant<TransportResponse, E>;

// The API root followed by `path`, parsed; "invalid_id" when it does not parse.
Result<std::string> trello_api_url(const TrelloState& state, const std::string& path);

struct FollowedResponse {
  TransportResponse response;
  std::string final_url;
};

// A GET following at most 5 redirects, Authorization decided per hop; any final status, or an
// Http (redirect refused) or Offline error. `sink` receives a 2xx body.
std::variant<FollowedResponse, TrelloError> trello_send_following_redirects(TrelloState& state, const std::string& url,
                                                                            const std::optional<std::string>& authorization,
                                                                            BodySink sink = nullptr);

// A GET following at most 5 redirects, Authorization decided per hop; 2xx or an error.
Outcome<TrelloError> trello_request(TrelloState& state, const std::string& url, const std::optional<std::string>& authorization,
                                    BodySink sink = nullptr);

// One write, no redirects; 2xx or an error. A 2xx body is read into memory.
Outcome<TrelloWriteError> trello_write(TrelloState& state, const std::string& method, const std::string& url,
                                       const std::string& authorization, std::optional<FormPairs> form);

// The body of a read reply parsed as JSON: "corpo incompleto" and size failures as their
// texts; a body that is not one JSON value (duplicate keys included) is "bad_response".
Result<nlohmann::json> trello_reply_json(const TransportResponse& response);

// A whole read: URL from the path, GET, body parsed; every failure as its final text.
Result<nlohmann::json> trello_get_json(TrelloState& state, const std::string& path, const std::string& authorization);

// Marks the token as lacking write permission when the error says so; answers the error's text.
std::string trello_write_failure(TrelloState& state, const TrelloWriteError& error);

}  // namespace korvane
