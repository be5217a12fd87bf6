/*
 * Stores, reads and removes secrets in the platform's secret service, under the application's
 * identifier and an account name. Each operation goes through `open_entry`, which checks the
 * account against the known list and then hands out the one client shared by the process. Platform
 * errors are wrapped with the account and the action that failed.
 */
#include "secrets/keychain.h"

#include <memory>
#include <mutex>
#include <variant>

#include "log/app_log.h"
#include "platform/secret_service.h"
#include "store/data_dir.h"

namespace korvane {
namespace {

// The outcome of connecting once per process: the client, or the remembered error text.
struct KeychainSetUp {
  std::unique_ptr<SecretServiceClient> client;
  std::optional<std::string> error;
};

// A connection error is kept for the life of the process: later calls get the same text without
// another attempt.
KeychainSetUp& set_up_once() {
  static KeychainSetUp outcome;
  static std::once_flag once;
  std::call_once(once, [] {
    auto connected = SecretServiceClient::connect();
    if (connected) outcome.client = std::move(*connected);
    else outcome.error = "keychain indisponível: " + connected.error();
  });
  return outcome;
}

std::string unknown_account(const std::string& account) {
  std::string expected;
  for (auto known : kSecretAccounts) expected += (expected.empty() ? "" : ", ") + std::string(known);
  return "conta de keychain desconhecida: `" + account + "` (esperado uma de " + expected + ")";
}

bool known_account(const std::string& account) {
  for (auto known : kSecretAccounts)
    if (known == account) return true;
  return false;
}

// The first step of every operation: the account checked, then the store set up.
Result<SecretServiceClient*> open_entry(const std::string& account) {
  // Checked before the set-up, so an unknown account never causes a connection.
  if (!known_account(account)) return Failure{unknown_account(account)};
  KeychainSetUp& set_up = set_up_once();
  if (set_up.error) return Failure{*set_up.error};
  if (!set_up.client) return Failure{"keychain não inicializado"};
  // The pointer is borrowed; the static set-up keeps ownership.
  return set_up.client.get();
}

std::string entry_error(const std::string& account, const char* action, const std::string& platform_error) {
  return "keychain (" + account + "): " + action + ": " + platform_error;
}

}  // namespace

// An inner empty optional means no entry is stored, which is distinct from a failure to read.
Result<std::optional<std::string>> keychain_get(const std::string& account) {
  auto client = open_entry(account);
  if (!client) return client.failure();
  auto found = (*client)->lookup(std::string(kAppIdentifier), account);
  if (!found) return Failure{entry_error(account, "falha ao ler", found.error())};
  return std::move(*found);
}

Result<> keychain_set(const std::string& account, const std::string& value) {
  // An empty value removes the entry, so `keychain_has` then reports false instead of finding an
  // empty secret.
  if (value.empty()) return keychain_delete(account);
  auto client = open_entry(account);
  if (!client) return client.failure();
  auto failure = (*client)->store(std::string(kAppIdentifier), account, value);
  // `store` answers a failure or nothing, so the test is the reverse of the other calls: an empty
  // answer is success.
  if (!failure) return {};
  const std::string error = entry_error(account, "falha ao gravar", failure->detail);
  if (!failure->refused) return Failure{error};
  // For a refusal the caller gets only the fixed text, so the platform's detail goes to the log.
  app_log(error);
  return Failure{std::string(kKeyringRefused)};
}

Result<> keychain_delete(const std::string& account) {
  auto client = open_entry(account);
  if (!client) return client.failure();
  auto cleared = (*client)->clear(std::string(kAppIdentifier), account);
  if (!cleared) return Failure{entry_error(account, "falha ao remover", cleared.error())};
  return {};
}

// Reads the secret itself and drops the value, so a failed read is reported as an error, not as
// absence.
Result<bool> keychain_has(const std::string& account) {
  auto found = keychain_get(account);
  if (!found) return found.failure();
  return found->has_value();
}

}  // namespace korvane
