// The user's link to Trello: the API key and token in the credential store, the status the
// settings show, the authorisation page and Trello pages opened in the browser.
#include "secrets/keychain.h"
#include "shell/recorded_effects.h"
#include "trello/command_bodies.h"
#include "trello/trello_client.h"
#include "trello/trello_url.h"
#include "util/white_space.h"

namespace korvane {
namespace {

// "********" and, for a key longer than 11 characters, its last 4.
std::string mask_api_key(const std::string& key) {
  // Counting character starts and not bytes keeps the cut from falling inside a UTF-8 sequence. A
  // 12-character ASCII key has starts 0 to 11, so the cut is at starts[8] and the last 4
  // characters show; with 11 or fewer nothing of the key is shown.
  std::vector<std::size_t> starts;  // where each UTF-8 character begins
  for (std::size_t i = 0; i < key.size(); ++i)
    if ((static_cast<unsigned char>(key[i]) & 0xC0) != 0x80) starts.push_back(i);
  if (starts.size() <= 11) return "********";
  return "********" + key.substr(starts[starts.size() - 4]);
}

// A missing secret is no error here. trello_secret_read also gives an empty optional for an empty
// or unsendable value, so such a key or token counts as absent, and only a failing credential
// store ends the read. `connected` means that both secrets are stored; Trello itself is not asked.
Result<nlohmann::ordered_json> read_status() {
  auto key = trello_secret_read("trello-api-key");
  if (!key) return key.failure();
  auto token = trello_secret_read("trello-token");
  if (!token) return token.failure();
  nlohmann::ordered_json status;
  status["connected"] = key->has_value() && token->has_value();
  status["hasApiKey"] = key->has_value();
  status["apiKeyMasked"] = key->has_value() ? nlohmann::ordered_json(mask_api_key(**key)) : nlohmann::ordered_json();
  return status;
}

CommandAnswer status_answer() {
  auto status = read_status();
  if (!status) return CommandAnswer::error(status.error());
  return CommandAnswer::json(*status);
}

// Takes 1 to 128 ASCII characters. The ranges are spelled out so that the locale has no say in
// what a letter is.
bool api_key_well_formed(std::string_view key) {
  if (key.empty() || key.size() > 128) return false;
  for (char c : key)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_')) return false;
  return true;
}

// The test host records the address instead of starting a browser.
bool open_url(CommandContext& c, TrelloState& state, const std::string& url) {
  if (auto recorder = c.state<RecordedEffects>()) {
    recorder->opened(url);
    return true;
  }
  return state.url_opener && state.url_opener(url);
}

std::string optional_text(const nlohmann::json& member, const char* key) {
  auto found = member.find(key);
  return found != member.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

CommandAnswer trello_status(CommandContext&) { return status_answer(); }

CommandAnswer trello_set_api_key(CommandContext& c) {
  const std::string key(trim_white_space(c.text("apiKey")));
  if (!api_key_well_formed(key))
    return CommandAnswer::error("invalid_api_key: a API key do Trello tem só letras, números, `-` e `_`");
  // The key is stored before the old token goes, so a failed store leaves that token in place.
  // Trello issues a token for one API key, so the old one is of no use with a new key and the user
  // has to connect again.
  if (auto stored = keychain_set("trello-api-key", key); !stored) return CommandAnswer::error(stored.error());
  if (auto removed = keychain_delete("trello-token"); !removed) return CommandAnswer::error(removed.error());
  return status_answer();
}

// Answers with the whole key, unmasked, or null when no usable key is stored.
CommandAnswer trello_reveal_api_key(CommandContext&) {
  auto key = trello_secret_read("trello-api-key");
  if (!key) return CommandAnswer::error(key.error());
  return *key ? CommandAnswer::json(nlohmann::json(**key)) : CommandAnswer::null();
}

CommandAnswer trello_disconnect(CommandContext&) {
  // The API key stays, so the user can connect again without entering it.
  if (auto removed = keychain_delete("trello-token"); !removed) return CommandAnswer::error(removed.error());
  return status_answer();
}

CommandAnswer trello_authorize(CommandContext& c) {
  auto state = c.state<TrelloState>();
  auto key = trello_api_key_read();
  if (!key) return CommandAnswer::error(key.error());
  // Trello's page gives the user a token, which then comes in through trello_connect. form_encode
  // escapes the values, so the scope travels as `read%2Cwrite`.
  const std::string url = state->endpoints.web_origin + "/1/authorize?" +
                          form_encode({{"key", *key}, {"scope", "read,write"}, {"expiration", "never"},
                                       {"name", "Korvane"}, {"response_type", "token"}});
  if (!open_url(c, *state, url)) return CommandAnswer::error(std::string(kOpenFailed));
  return CommandAnswer::null();
}

CommandAnswer trello_connect(CommandContext& c) {
  auto state = c.state<TrelloState>();
  auto key = trello_api_key_read();
  if (!key) return CommandAnswer::error(key.error());
  const std::string token(trim_white_space(c.text("token")));
  // A token that cannot travel in the header is treated as one Trello refused.
  if (token.empty() || !credential_sendable(token))
    return CommandAnswer::error(trello_error_text({TrelloError::Kind::InvalidToken}));
  // The token is tried against Trello before it is stored, so a refused one is not saved. On a 401
  // the error passes through trello_error_text, which also deletes the token stored earlier.
  auto member = trello_get_json(*state, "/members/me", trello_auth_value(*key, token));
  if (!member) return CommandAnswer::error(member.error());
  if (!member->is_object() || !member->contains("id") || !(*member)["id"].is_string())
    return CommandAnswer::error(std::string(kBadResponse));
  // These may be missing or null, and optional_text then gives an empty string. A number or an
  // object in one of them makes the whole reply a bad one.
  for (const char* field : {"fullName", "initials", "username"}) {
    auto found = member->find(field);
    if (found != member->end() && !found->is_string() && !found->is_null()) return CommandAnswer::error(std::string(kBadResponse));
  }
  if (auto stored = keychain_set("trello-token", token); !stored) return CommandAnswer::error(stored.error());
  // The new token may have the write scope that the last one lacked, so the flag raised by
  // trello_write_failure is lowered.
  state->write_permission_missing.exchange(false);
  nlohmann::ordered_json answer;
  answer["connected"] = true;
  answer["member"]["username"] = optional_text(*member, "username");
  answer["member"]["fullName"] = optional_text(*member, "fullName");
  return CommandAnswer::json(answer);
}

CommandAnswer trello_open_url(CommandContext& c) {
  auto state = c.state<TrelloState>();
  const std::string text(trim_white_space(c.text("url")));
  auto url = parse_url(text);
  auto web = parse_url(state->endpoints.web_origin);
  // Compares parsed parts and not a text prefix, because a longer host name that begins with the
  // origin's text would pass a prefix test. The port must also be written or left out just as in
  // the origin.
  const bool allowed = url && web && url->scheme == "https" && url->host == web->host && url->port == web->port &&
                       url->port_written == web->port_written && !url->has_user && url->path.starts_with("/");
  if (!allowed) return CommandAnswer::error("invalid_url: só endereços " + state->endpoints.web_origin + "/ podem ser abertos");
  // Opens the normalised form from the same parse that was checked, not the text as typed.
  if (!open_url(c, *state, url->normalised)) return CommandAnswer::error(std::string(kOpenFailed));
  return CommandAnswer::null();
}

}  // namespace korvane
