// The credential-store commands: write, delete and ask whether a secret is stored. No command
// ever answers a secret's value.
#include "commands/all_commands.h"
#include "secrets/keychain.h"

namespace korvane {
namespace {

// `SecretStatus`: the account as spelled in the known list and whether an entry is stored.
CommandAnswer secret_status(const std::string& account) {
  auto has = keychain_has(account);
  if (!has) return CommandAnswer::error(has.error());
  nlohmann::ordered_json status;
  status["account"] = account;
  status["has"] = *has;
  return CommandAnswer::json(status);
}

CommandAnswer secret_set(CommandContext& c) {
  const std::string& account = c.text("account");
  if (auto stored = keychain_set(account, c.text("value")); !stored) return CommandAnswer::error(stored.error());
  return secret_status(account);
}

CommandAnswer secret_has(CommandContext& c) { return secret_status(c.text("account")); }

CommandAnswer secret_delete(CommandContext& c) {
  const std::string& account = c.text("account");
  if (auto removed = keychain_delete(account); !removed) return CommandAnswer::error(removed.error());
  return secret_status(account);
}

}  // namespace

std::vector<CommandSpec> secrets_commands() {
  using namespace param;
  return {
      {"secret_delete", CommandMode::Sync, {text("account")}, secret_delete},
      {"secret_has", CommandMode::Sync, {text("account")}, secret_has},
      {"secret_set", CommandMode::Sync, {text("account"), text("value")}, secret_set},
  };
}

}  // namespace korvane
