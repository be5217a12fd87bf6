#pragma once
// The only way into the credential store: API keys and Trello credentials, stored under the
// service `com.korvane.app` and one of the five known account names. Values never reach a log,
// an error text or a command's answer.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.h"

namespace korvane {

// The only account names accepted, in this order.
inline constexpr std::array<std::string_view, 5> kSecretAccounts = {
    "anthropic-api-key", "openai-api-key", "cursor-api-key", "trello-token", "trello-api-key"};

// The stored secret, none when no entry exists, or an error text.
Result<std::optional<std::string>> keychain_get(const std::string& account);

// The answer when the keyring declined to store a value (its prompt dismissed, no default
// keyring, a locked one): what happened and what to do, under the code `keyring_refused`. The
// keyring's own text goes to the log only.
inline constexpr std::string_view kKeyringRefused =
    "keyring_refused: o chaveiro do sistema não guardou a chave: o pedido foi cancelado ou não há um chaveiro "
    "padrão desbloqueado. Tente de novo e aceite o pedido do chaveiro.";

// Stores `value` unchanged, replacing an earlier one; an empty value deletes the entry instead.
// A refusal of the keyring answers kKeyringRefused.
Result<> keychain_set(const std::string& account, const std::string& value);

// Removes the entry; a missing entry counts as removed.
Result<> keychain_delete(const std::string& account);

// Whether an entry is stored for the account; the value read is dropped at once.
Result<bool> keychain_has(const std::string& account);

}  // namespace korvane
