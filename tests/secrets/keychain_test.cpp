// The credential-store commands and operations against a real Secret Service (an unlocked
// keyring daemon on a private bus), against a keyring that refuses to store, and against a bus
// where no Secret Service exists.
#include <gtest/gtest.h>
#include <unistd.h>

#include "commands/all_commands.h"
#include "log/app_log.h"
#include "platform/child_process.h"
#include "secrets/keychain.h"
#include "support/command_harness.h"
#include "support/private_session_bus.h"
#include "support/temp_env.h"

namespace korvane {
namespace {

using testing::CommandHarness;

// What the keyring holds for the account, read by the desktop's own tool.
std::optional<std::string> tool_lookup(const std::string& account) {
  // The service and account attributes have to be the ones the program stores under, otherwise the
  // tool would look at a different entry.
  auto run = run_captured(ChildSpec{"secret-tool", {"lookup", "service", "com.korvane.app", "account", account}},
                          std::chrono::seconds(30));
  // A failed run counts as no entry, which is how the tests see that a value was deleted or not
  // stored.
  if (!run.status.success()) return std::nullopt;
  return run.out;
}

// Stores an entry from outside the program. It returns void because the ASSERT macros leave the
// function with a plain return.
void tool_store(const std::string& account, const std::string& value) {
  ChildSpec spec{"secret-tool", {"store", "--label=outside", "service", "com.korvane.app", "account", account}};
  spec.stdin_mode = StdioMode::Pipe;
  auto child = ChildProcess::start(spec);
  ASSERT_EQ(::write(child.stdin_fd(), value.data(), value.size()), static_cast<ssize_t>(value.size()));
  // The tool reads the secret until its input ends, so the pipe has to be closed before waiting
  // for it; otherwise both sides would wait for each other.
  child.close_stdin();
  ASSERT_TRUE(child.wait().success());
}

// The answer expected from the commands on success: it tells only whether a value exists, not the
// value itself.
nlohmann::json status(const std::string& account, bool has) { return {{"account", account}, {"has", has}}; }

const std::string kUnknownUpper =
    "conta de keychain desconhecida: `ANTHROPIC-API-KEY` (esperado uma de anthropic-api-key, openai-api-key, "
    "cursor-api-key, trello-token, trello-api-key)";

// The rows share one keyring and run in order, so each starts from what the previous ones left:
// "has" sees the "sk-2" of "set replaces", and "empty value without entry" needs the deletion just
// before it. Moving a row changes what the following ones should expect.
TEST(KeyringOnBus, CommandsFollowTheStore) {
  if (testing::private_bus_kind() != "keyring") GTEST_SKIP() << "runs on a private bus only";
  CommandHarness harness(secrets_commands());
  struct Row {
    const char* name;
    const char* command;
    nlohmann::json args;
    std::optional<nlohmann::json> answer;  // none: an error
    std::string error;
    std::optional<std::string> stored;  // what the keyring holds afterwards
  };
  // Only the empty value deletes; three spaces are a secret like any other. Deleting where there
  // is no entry succeeds and answers has as false. Account names must match in letter case.
  const std::vector<Row> rows = {
      {"set stores", "secret_set", {{"account", "anthropic-api-key"}, {"value", "sk-çãø-1"}}, status("anthropic-api-key", true), "", "sk-çãø-1"},
      {"set replaces", "secret_set", {{"account", "anthropic-api-key"}, {"value", "sk-2"}}, status("anthropic-api-key", true), "", "sk-2"},
      {"has", "secret_has", {{"account", "anthropic-api-key"}}, status("anthropic-api-key", true), "", "sk-2"},
      {"empty value deletes", "secret_set", {{"account", "anthropic-api-key"}, {"value", ""}}, status("anthropic-api-key", false), "", std::nullopt},
      {"empty value without entry", "secret_set", {{"account", "anthropic-api-key"}, {"value", ""}}, status("anthropic-api-key", false), "", std::nullopt},
      {"spaces are kept", "secret_set", {{"account", "trello-token"}, {"value", "   "}}, status("trello-token", true), "", "   "},
      {"delete", "secret_delete", {{"account", "trello-token"}}, status("trello-token", false), "", std::nullopt},
      {"delete without entry", "secret_delete", {{"account", "trello-token"}}, status("trello-token", false), "", std::nullopt},
      {"other letter case", "secret_has", {{"account", "ANTHROPIC-API-KEY"}}, std::nullopt, kUnknownUpper, std::nullopt},
      {"unknown on set", "secret_set", {{"account", "ANTHROPIC-API-KEY"}, {"value", "x"}}, std::nullopt, kUnknownUpper, std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto answer = harness.call(row.command, row.args);
    if (row.answer) {
      ASSERT_TRUE(answer.ok()) << answer.data;
      EXPECT_EQ(answer.json(), *row.answer);
    } else {
      EXPECT_EQ(answer.error(), row.error);
    }
    const std::string account = row.args["account"];
    // The name is not a known account, so there is no entry to look up and the row's stored value
    // is not compared.
    if (account == "ANTHROPIC-API-KEY") continue;
    EXPECT_EQ(tool_lookup(account), row.stored);
  }
}

TEST(KeyringOnBus, ValuesTravelBothWaysUnchanged) {
  if (testing::private_bus_kind() != "keyring") GTEST_SKIP() << "runs on a private bus only";
  std::string large;
  while (large.size() < 4096) large += "chave-ação-€-";
  // The piece is 17 bytes long, so 241 copies make 4097 bytes and the cut removes the last dash.
  // The text then ends in "€", whose three bytes the loop below takes off, leaving 4093 bytes that
  // end in a dash.
  large.resize(4096);
  // Cut on a character boundary so the secret stays valid text.
  while ((static_cast<unsigned char>(large.back()) & 0xC0) == 0x80 || static_cast<unsigned char>(large.back()) >= 0xC0) large.pop_back();

  // First the tool writes and the program reads, then the other way round. A program that only
  // read back its own entries could pass with a changed encoding or other attributes.
  tool_store("trello-api-key", large);
  auto read = keychain_get("trello-api-key");
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*read, std::optional<std::string>(large));

  // The added mark makes this value differ from the one stored above.
  ASSERT_TRUE(keychain_set("openai-api-key", large + "!"));
  EXPECT_EQ(tool_lookup("openai-api-key"), large + "!");
  // An account without an entry is a success holding an empty optional, distinct from a failure to
  // reach the keyring.
  auto missing = keychain_get("cursor-api-key");
  ASSERT_TRUE(missing);
  EXPECT_FALSE(missing->has_value());

  CommandHarness harness(secrets_commands());
  for (const char* command : {"secret_has", "secret_set"}) {
    // Both the stored value and the one sent begin with "chave", so looking for that piece catches
    // an answer that carries either of them, even in part.
    auto answer = harness.call(command, {{"account", "openai-api-key"}, {"value", large}});
    EXPECT_EQ(answer.data.find("chave"), std::string::npos) << command << " answered the value";
  }
}

TEST(KeyringMissing, EveryAccountAnswersTheRememberedFailure) {
  if (testing::private_bus_kind() != "no-keyring") GTEST_SKIP() << "runs on a private bus only";
  CommandHarness harness(secrets_commands());
  // The first call carries a value, so that its error can also be checked for not repeating the
  // secret.
  auto first = harness.call("secret_set", {{"account", "trello-token"}, {"value", "segredo-123"}});
  const std::string remembered = first.error();
  // Searching backwards from position 0 can only match at the start, so this tests the prefix.
  EXPECT_EQ(remembered.rfind("keychain indisponível: ", 0), 0u) << remembered;
  EXPECT_EQ(remembered.find("segredo-123"), std::string::npos);
  // The text must be equal for each account and operation, not merely similar. keychain_get is
  // called directly as well, which shows that the commands pass its message on unchanged.
  for (auto account : kSecretAccounts) {
    SCOPED_TRACE(std::string(account));
    EXPECT_EQ(harness.call("secret_has", {{"account", account}}).error(), remembered);
    EXPECT_EQ(harness.call("secret_delete", {{"account", account}}).error(), remembered);
    EXPECT_EQ(keychain_get(std::string(account)).error(), remembered);
  }
  // The account name is checked ahead of the keyring's state: an unknown name gets its own error
  // even when the failure is already remembered.
  EXPECT_EQ(harness.call("secret_has", {{"account", "ANTHROPIC-API-KEY"}}).error(), kUnknownUpper);
}

const std::string kRefused =
    "keyring_refused: o chaveiro do sistema não guardou a chave: o pedido foi cancelado ou não há um chaveiro padrão "
    "desbloqueado. Tente de novo e aceite o pedido do chaveiro.";

// An assistant's key and the Trello key offered to a keyring that refuses to store them: both
// answer the refusal in words, nothing is stored, and the keyring's own text (`keyring_words`)
// reaches the log only, without the keys.
void expect_stores_refused(const std::string& keyring_words) {
  // The log has to be installed before the commands run, since the keyring's words are looked for
  // in its file. The path is copied first because the log object is moved away.
  auto log = open_log(LaunchOrigin::Direto);
  ASSERT_TRUE(log);
  const auto log_file = log->path;
  install_app_log(std::move(*log));
  CommandHarness secrets(secrets_commands());
  CommandHarness trello(trello_commands());
  // The two commands belong to different command sets but must give the same sentence, so the user
  // sees one explanation whichever key was refused.
  EXPECT_EQ(secrets.call("secret_set", {{"account", "anthropic-api-key"}, {"value", "sk-recusada-1"}}).error(), kRefused);
  EXPECT_EQ(trello.call("trello_set_api_key", {{"apiKey", "chaveRecusada2"}}).error(), kRefused);
  const std::string logged = testing::read_file_text(log_file);
  for (const std::string account : {"anthropic-api-key", "trello-api-key"}) {
    SCOPED_TRACE(account);
    // The account stands in the log line, so each of the two refusals is found separately even
    // though the keyring's words are the same.
    EXPECT_NE(logged.find("keychain (" + account + "): falha ao gravar: " + keyring_words), std::string::npos) << logged;
    EXPECT_EQ(tool_lookup(account), std::nullopt);
  }
  for (const char* key : {"sk-recusada-1", "chaveRecusada2"}) EXPECT_EQ(logged.find(key), std::string::npos) << key;
}

// The login keyring exists but is locked, so the service itself answers that it cannot create the
// item.
TEST(KeyringRefusing, LockedLoginKeyring) {
  if (testing::private_bus_kind() != "locked-keyring") GTEST_SKIP() << "runs on a private bus only";
  expect_stores_refused("Cannot create an item in a locked collection");
}

// Here the login collection does not exist. The keyring's words differ from the locked case, while
// the user's message stays the same.
TEST(KeyringRefusing, NoLoginKeyring) {
  if (testing::private_bus_kind() != "keyring-without-login") GTEST_SKIP() << "runs on a private bus only";
  expect_stores_refused("Object does not exist at path “/org/freedesktop/secrets/collection/login”");
}

// The KeyringOnBus tests skip themselves unless private_bus_kind() gives "keyring", so the word
// passed here must stay equal to the one they compare with; a mismatch would make them skip
// instead of fail.
TEST(Keychain, WorksOnAKeyringBus) {
  testing::run_on_private_bus(testing::BusServices::Keyring, "keyring", "KeyringOnBus.*");
}

// Each state of the keyring needs a bus of its own, so each run names the single test written for
// it.
TEST(Keychain, RefusalIsToldInWords) {
  testing::run_on_private_bus(testing::BusServices::LockedKeyring, "locked-keyring", "KeyringRefusing.LockedLoginKeyring");
  testing::run_on_private_bus(testing::BusServices::KeyringWithoutLogin, "keyring-without-login", "KeyringRefusing.NoLoginKeyring");
}

// With no service on the bus, the run covers the KeyringMissing tests, which compare the kind with
// "no-keyring".
TEST(Keychain, RemembersAMissingSecretService) {
  testing::run_on_private_bus(testing::BusServices::None, "no-keyring", "KeyringMissing.*");
}

}  // namespace
}  // namespace korvane
