// Connecting to Trello: the key and token in a real credential store (a keyring on a private
// bus), the status and its mask, and the token stored only once the fake Trello accepted it.
#include <gtest/gtest.h>

#include "commands/all_commands.h"
#include "secrets/keychain.h"
#include "support/command_harness.h"
#include "support/fake_trello.h"
#include "support/private_session_bus.h"
#include "support/temp_env.h"
#include "trello/trello_client.h"
#include "trello/trello_setup.h"

namespace korvane {
namespace {

using testing::CommandHarness;
using testing::FakeAnswer;
using testing::FakeTrello;

// A failed read also comes back as nullopt, so the EXPECT records it; otherwise a broken keyring
// would pass for a deleted entry.
std::optional<std::string> stored(const std::string& account) {
  auto value = keychain_get(account);
  EXPECT_TRUE(value.ok());
  return value.ok() ? *value : std::nullopt;
}

// Writes straight to the keychain, past the checks of the commands, so tests can plant values that
// a command would refuse. The ASSERT leaves this helper alone; the calling test goes on after a
// failure.
void store(const std::string& account, const std::string& value) { ASSERT_TRUE(keychain_set(account, value).ok()); }

nlohmann::json status(bool connected, bool has_key, nlohmann::json masked) {
  return {{"connected", connected}, {"hasApiKey", has_key}, {"apiKeyMasked", masked}};
}

// The keyring outlives a single test while the fixture is rebuilt for each one, so SetUp removes
// both entries to give every test the same empty start.
class TrelloConnectionOnBus : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skip returns from SetUp before the first keychain call, so a run outside the private bus
    // neither reads nor deletes entries in the user's own keyring.
    if (testing::private_bus_kind() != "trello-keyring") GTEST_SKIP() << "runs on a private bus only";
    // A proxy inherited from the environment could divert requests meant for the fake and change
    // the connection error expected below.
    for (const char* proxy : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) env_.set(proxy, std::nullopt);
    state_ = make_trello_state(fake_.endpoints(), std::chrono::seconds(10), fake_.ca_file());
    harness_.add_state(state_);
    ASSERT_TRUE(keychain_delete("trello-api-key").ok());
    ASSERT_TRUE(keychain_delete("trello-token").ok());
  }

  testing::TempEnv env_;
  FakeTrello fake_;
  // Shared with harness_, so a test can set a flag here and see what a command does to it.
  std::shared_ptr<TrelloState> state_;
  CommandHarness harness_{trello_commands()};
};

TEST_F(TrelloConnectionOnBus, ApiKeyIsCheckedStoredAndMasked) {
  EXPECT_EQ(harness_.call("trello_status").json(), status(false, false, nullptr));
  store("trello-token", "old-token");
  const std::string invalid = "invalid_api_key: a API key do Trello tem só letras, números, `-` e `_`";
  // Empty, blank, inner space, non-ASCII letter, a dot, and 129 characters, one more than the
  // longest key accepted below.
  for (const std::string& bad : std::vector<std::string>{"", "   ", "ab cd", "chavé", "abc.def", std::string(129, 'a')}) {
    EXPECT_EQ(harness_.call("trello_set_api_key", {{"apiKey", bad}}).error(), invalid) << bad;
    EXPECT_EQ(stored("trello-api-key"), std::nullopt);
  }
  EXPECT_EQ(stored("trello-token"), "old-token");

  // At 128 characters the key is accepted. connected is false here, and the loop below checks
  // directly that a new key removes the old token.
  EXPECT_EQ(harness_.call("trello_set_api_key", {{"apiKey", std::string(128, 'k')}}).json(),
            status(false, true, "********kkkk"));
  struct Row {
    std::string given, kept;
    nlohmann::json masked;
  };
  // Outer blanks are trimmed before storing. The mask shows the last four characters from 12
  // characters on: "abcd-efgh_12" has 12 and ends in "h_12", while "abcdefghijk" has 11 and shows
  // asterisks alone.
  for (const Row& row : {Row{"  abcd-efgh_12  ", "abcd-efgh_12", "********h_12"}, Row{"abcdefghijk", "abcdefghijk", "********"}}) {
    // Planted again on each pass, because accepting a key deletes the token.
    store("trello-token", "old-token");
    EXPECT_EQ(harness_.call("trello_set_api_key", {{"apiKey", row.given}}).json(), status(false, true, row.masked));
    EXPECT_EQ(stored("trello-api-key"), row.kept);
    EXPECT_EQ(stored("trello-token"), std::nullopt);
    EXPECT_EQ(harness_.call("trello_reveal_api_key").json(), row.kept);
  }
  store("trello-token", "tok");
  EXPECT_EQ(harness_.call("trello_status").json(), status(true, true, "********"));
  // Disconnecting drops the token and keeps the key; the second call finds no token and still
  // succeeds with the same status.
  EXPECT_EQ(harness_.call("trello_disconnect").json(), status(false, true, "********"));
  EXPECT_EQ(harness_.call("trello_disconnect").json(), status(false, true, "********"));
  // A stored key that cannot travel in a header counts as absent.
  store("trello-api-key", "bad\"key");
  // The double quote would end the quoted value in the OAuth header early. Status and reveal both
  // have to treat such a key as missing, not show it masked or raw.
  EXPECT_EQ(harness_.call("trello_status").json(), status(false, false, nullptr));
  EXPECT_EQ(harness_.call("trello_reveal_api_key").json(), nullptr);
}

// Failures that say nothing about the token (no network, HTTP 500, an unusable body) keep the
// stored one; a 401 or a token that cannot be sent deletes it.
TEST_F(TrelloConnectionOnBus, ConnectStoresTheTokenOnlyOnceTrelloAcceptedIt) {
  EXPECT_EQ(harness_.call("trello_connect", {{"token", "t1"}}).error(), kNoApiKey);
  store("trello-api-key", "key1");
  store("trello-token", "old-token");

  // Unreachable Trello, a refused token, odd replies: the old token stays or goes as stated.
  {
    // Port 1 on the loopback address is expected to refuse the connection. The endpoints belong to
    // the state, hence a second state and harness; the keychain is the same, so stored() still
    // sees any change.
    auto slow_state = make_trello_state(TrelloEndpoints{"https://127.0.0.1:1/1", fake_.endpoints().web_origin},
                                        std::chrono::seconds(5), fake_.ca_file());
    CommandHarness unreachable(trello_commands());
    unreachable.add_state(slow_state);
    EXPECT_EQ(unreachable.call("trello_connect", {{"token", "t1"}}).error(), "offline: sem rede (falha de conexão)");
    EXPECT_EQ(stored("trello-token"), "old-token");
  }
  // The fixed answer is the fallback, and next() takes precedence for one request. The 500 and the
  // reply without an id are therefore used up before the successful connect below gets this one.
  fake_.api().fixed("GET", "/1/members/me", FakeAnswer{200, R"({"id":"m1","username":"ana"})"});
  fake_.api().next("GET", "/1/members/me", FakeAnswer{500, ""});
  EXPECT_EQ(harness_.call("trello_connect", {{"token", "t1"}}).error(), "http_500: o Trello respondeu HTTP 500");
  // A 200 is not enough: without the member's id the reply is unusable and t1 is not stored.
  fake_.api().next("GET", "/1/members/me", FakeAnswer{200, R"({"username":"ana"})"});
  EXPECT_EQ(harness_.call("trello_connect", {{"token", "t1"}}).error(), kBadResponse);
  EXPECT_EQ(stored("trello-token"), "old-token");

  // Blanks and the newline around the token are trimmed before it is sent and stored, as the
  // header check below shows. The missing fullName becomes an empty string.
  auto connected = harness_.call("trello_connect", {{"token", "  t1 \n"}});
  ASSERT_TRUE(connected.ok()) << connected.data;
  EXPECT_EQ(connected.data, R"({"connected":true,"member":{"username":"ana","fullName":""}})");
  EXPECT_EQ(stored("trello-token"), "t1");
  auto requests = fake_.api().requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back().authorization, R"(OAuth oauth_consumer_key="key1", oauth_token="t1")");

  // Set by hand to show that an accepted token clears it. The null username in this reply also
  // becomes an empty string.
  state_->write_permission_missing = true;
  fake_.api().next("GET", "/1/members/me", FakeAnswer{200, R"({"id":"m1","fullName":"Ana B","username":null})"});
  EXPECT_EQ(harness_.call("trello_connect", {{"token", "t2"}}).data, R"({"connected":true,"member":{"username":"","fullName":"Ana B"}})");
  EXPECT_FALSE(state_->write_permission_missing.load());

  // t2 is stored at this point, so the empty entry afterwards proves a deletion, not merely that
  // t3 was never saved.
  fake_.api().next("GET", "/1/members/me", FakeAnswer{401, ""});
  EXPECT_EQ(harness_.call("trello_connect", {{"token", "t3"}}).error(), kInvalidToken);
  EXPECT_EQ(stored("trello-token"), std::nullopt);

  // Refused locally: the request count stays the same, yet the old token is deleted as after a
  // 401. The newline counts here because it is inside the token, where trimming does not reach.
  for (const std::string token : {"   ", "line\nbreak", "quote\"d", "back\\slash"}) {
    store("trello-token", "old-token");
    const auto before = fake_.api().requests().size();
    EXPECT_EQ(harness_.call("trello_connect", {{"token", token}}).error(), kInvalidToken) << token;
    EXPECT_EQ(stored("trello-token"), std::nullopt);
    EXPECT_EQ(fake_.api().requests().size(), before);
  }
}

TEST_F(TrelloConnectionOnBus, OnlyTrelloPagesAreOpened) {
  std::vector<std::string> opened;
  // The opener records addresses instead of starting a browser, and default endpoints give the
  // real trello.com addresses. It holds a reference to opened, which is declared first and so
  // outlives the state.
  auto recording = std::make_shared<TrelloState>(env_.runtime_dir(), state_->transport,
                                                 [&opened](const std::string& url) {
                                                   opened.push_back(url);
                                                   return true;
                                                 },
                                                 TrelloEndpoints{});
  CommandHarness harness(trello_commands());
  harness.add_state(recording);
  EXPECT_EQ(harness.call("trello_authorize").error(), kNoApiKey);
  store("trello-api-key", "key1");
  ASSERT_TRUE(harness.call("trello_authorize").ok());
  // One entry also shows that the earlier call without a key opened nothing.
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], "https://trello.com/1/authorize?key=key1&scope=read%2Cwrite&expiration=never&name=Korvane&response_type=token");

  const std::string refused = "invalid_url: só endereços https://trello.com/ podem ser abertos";
  // Wrong scheme, two other hosts, a foreign port, user info, and text that is no URL.
  for (const std::string url : {"http://trello.com/c/abc", "https://api.trello.com/c/abc", "https://x.trello.com/c/abc",
                                "https://trello.com:8080/c/abc", "https://u:p@trello.com/c/abc", "not a url"})
    EXPECT_EQ(harness.call("trello_open_url", {{"url", url}}).error(), refused) << url;
  // Port 443 is the https default, so it is accepted and dropped from the address passed on. The
  // count of two below proves that none of the refused addresses reached the opener.
  ASSERT_TRUE(harness.call("trello_open_url", {{"url", " https://trello.com:443/c/abc "}}).ok());
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[1], "https://trello.com/c/abc");

  // The address is acceptable this time, so the error can come only from the opener returning
  // false.
  auto failing = std::make_shared<TrelloState>(env_.runtime_dir(), state_->transport, [](const std::string&) { return false; },
                                               TrelloEndpoints{});
  CommandHarness harness2(trello_commands());
  harness2.add_state(failing);
  EXPECT_EQ(harness2.call("trello_open_url", {{"url", "https://trello.com/b/x"}}).error(), kOpenFailed);
}

// The kind must equal the string SetUp compares with; with another one the fixture's tests would
// be skipped and nothing would be checked.
TEST(TrelloConnection, WorksOnAKeyringBus) {
  testing::run_on_private_bus(testing::BusServices::Keyring, "trello-keyring", "TrelloConnectionOnBus.*");
}

}  // namespace
}  // namespace korvane
