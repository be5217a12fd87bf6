// Checking for updates against the scripted HTTPS server: what counts as an update, what fails
// the check, the event, and the pending update each answer leaves.
#include <gtest/gtest.h>

#include "commands/all_commands.h"
#include "support/command_harness.h"
#include "updater/update_check.h"
#include "updater/updater_fixture.h"

namespace korvane {
namespace {

using testing::CommandHarness;

// Builds a manifest without notes. The url and the signature can be dummies because a check passes
// them on without downloading or verifying the package.
std::string manifest(const std::string& version) {
  return nlohmann::json{{"version", version}, {"url", "https://127.0.0.1:1/p.tar.gz"}, {"signature", "s"}}.dump();
}

class UpdateCheck : public testing::UpdaterTest {};

TEST_F(UpdateCheck, ReportsWhatTheServerOffers) {
  struct Row {
    const char* name;
    int status;
    std::string body;
    nlohmann::json info;     // the expected UpdateInfo; a "reason" here is matched as a prefix
    // False where the server answered properly with nothing to install (204, or the running
    // version), which clears the slot. True after a new offer, and also after a failed check,
    // which must not lose an earlier one.
    bool leaves_pending;
  };
  // 71,680 bytes, enough to pass the limit on the answer's size. The row expects the size error
  // and not the one for bad JSON, though this text is not JSON either.
  const std::string big(70 * 1024, 'x');
  const std::vector<Row> rows = {
      {"none", 204, "", {{"available", false}}, false},
      {"newer", 200, manifest("2.1.0"), {{"available", true}, {"version", "2.1.0"}}, true},
      {"with notes", 200,
       nlohmann::json{{"version", "2.2.0"}, {"notes", "corrige <tudo>"}, {"url", "https://x/p"}, {"signature", "s"}}.dump(),
       {{"available", true}, {"version", "2.2.0"}, {"notes", "corrige <tudo>"}}, true},
      {"older", 200, manifest("1.9.0"), {{"available", true}, {"version", "1.9.0"}}, true},
      {"other build metadata", 200, manifest("2.0.0+nightly.2"), {{"available", true}, {"version", "2.0.0+nightly.2"}}, true},
      {"identical", 200, manifest("2.0.0"), {{"available", false}}, false},
      {"bad JSON", 200, "{version", {{"available", false}, {"reason", "resposta do servidor de atualização não é JSON válido"}}, true},
      {"bad version", 200, manifest("2.1"),
       {{"available", false}, {"reason", "versão inválida na resposta do servidor de atualização: `2.1`"}}, true},
      {"server error", 500, "", {{"available", false}, {"reason", "servidor de atualização respondeu 500"}}, true},
      {"oversized answer", 200, big,
       {{"available", false}, {"reason", "falha ao consultar o servidor de atualização: resposta maior que o permitido"}}, true},
  };
  CommandHarness harness(updater_commands());
  auto updater = std::make_shared<Updater>(config());
  // The command gets this same object through the harness, so the test can fill it before each
  // call and look at what the call left in it.
  auto pending = std::make_shared<PendingUpdate>();
  harness.add_state(updater);
  harness.add_state(pending);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Something left by an earlier check, to see whether this one replaces it.
    pending->replace(AvailableUpdate{"9.9.9", std::nullopt, "https://x/p", "s"});
    harness.clear_events();
    answer_manifest(row.status, row.body);

    const nlohmann::json info = harness.call("update_check", {{"broadcast", true}}).json();
    if (row.info.contains("reason")) {
      EXPECT_EQ(info["available"], false);
      // `rfind(prefix, 0)` can match only at position 0, so this is a starts-with test that leaves
      // room for details after the expected text.
      EXPECT_EQ(info["reason"].get<std::string>().rfind(row.info["reason"].get<std::string>(), 0), 0u) << info.dump();
      // A failed check answers with `available` and `reason` alone, without a version.
      EXPECT_EQ(info.size(), 2u);
    } else {
      // The whole object is compared, so a manifest without notes must give an answer with no
      // `notes` key, not one that is null.
      EXPECT_EQ(info, row.info);
    }
    const auto events = harness.events();
    if (info["available"] == true) {
      ASSERT_EQ(events.size(), 1u);
      EXPECT_EQ(events[0].name, "update://available");
      EXPECT_FALSE(events[0].label.has_value());
      EXPECT_EQ(events[0].payload, info);
    } else {
      EXPECT_TRUE(events.empty());
    }
    auto left = pending->take();
    EXPECT_EQ(left.has_value(), row.leaves_pending);
    // After a failure the slot may still hold 9.9.9, so the version is compared only when this
    // check offered one: for "newer", 2.1.0 must have taken the place of 9.9.9.
    if (left && info["available"] == true) EXPECT_EQ(left->version, info["version"]);
  }

  // The same manifest as the "newer" row, which did send an event, so only the missing `broadcast`
  // argument can explain the silence.
  answer_manifest(200, manifest("2.1.0"));
  harness.clear_events();
  EXPECT_EQ(harness.call("update_check").json()["available"], true);
  EXPECT_TRUE(harness.events().empty()) << "without broadcast no event is sent";
}

TEST_F(UpdateCheck, AsksForThisPlatformAndVersion) {
  answer_manifest(204, "");
  PendingUpdate pending;
  Updater updater(config());
  // This tests that the check succeeded, not that it found something: a 204 is a success holding
  // no update.
  ASSERT_TRUE(check_for_update(updater, pending));
  const auto requests = server_.requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back()["path"], manifest_path());
  EXPECT_EQ(requests.back()["query"], "bundle_type=tar.gz");
}

TEST_F(UpdateCheck, RefusesPlainHttpAndStalls) {
  PendingUpdate pending;
  // Takes what follows the last colon, since the scheme has a colon too: an origin ending in
  // ":4433" gives "4433".
  const std::string port = server_.origin().substr(server_.origin().rfind(':') + 1);
  {
    UpdaterConfig plain = config();
    plain.endpoint = endpoint_for_base("http://127.0.0.1:" + port + "/harness");
    auto found = check_for_update(Updater(plain), pending);
    ASSERT_FALSE(found);
    // The message names the missing https, so the refusal comes from the scheme and not from a
    // failed connection.
    EXPECT_EQ(found.error().rfind("endpoint de atualização sem https", 0), 0u) << found.error();
  }
  {
    // The endpoint itself is https here, so the scheme check on the configured address passes and
    // the refusal has to come while following the redirect.
    server_.route({{"path", manifest_path()}, {"redirect", "http://127.0.0.1:" + port + "/plain"}});
    auto found = check_for_update(Updater(config()), pending);
    ASSERT_FALSE(found) << "a redirect to http is not followed";
    EXPECT_EQ(found.error().rfind("falha ao consultar o servidor de atualização: ", 0), 0u) << found.error();
  }
  {
    // The body is a valid offer and the stall of 20,000 ms far outlasts the limit of 1,500 ms
    // below, so only the time limit can make this check fail.
    server_.route({{"path", manifest_path()}, {"status", 200}, {"body", manifest("2.1.0")}, {"stallMs", 20000}});
    UpdaterConfig impatient = config();
    impatient.check_limit = std::chrono::milliseconds(1500);
    auto found = check_for_update(Updater(impatient), pending);
    ASSERT_FALSE(found);
    EXPECT_EQ(found.error(), "falha ao consultar o servidor de atualização: tempo esgotado");
  }
  // One slot served all three checks and started empty, so a failed check that stored anything,
  // such as the stalled 2.1.0, would show here.
  EXPECT_FALSE(pending.take().has_value());
}

TEST_F(UpdateCheck, RejectsAnInvalidEndpoint) {
  UpdaterConfig broken = config();
  // The space makes the address invalid. The expected error shows `linux` in place of the
  // placeholder, so the address is judged after it has been filled in.
  broken.endpoint = "https://exa mple.com/{{target}}";
  auto endpoint = update_endpoint(broken);
  ASSERT_FALSE(endpoint);
  EXPECT_EQ(endpoint.error().rfind("endpoint de atualização inválido `https://exa mple.com/linux`: ", 0), 0u) << endpoint.error();
}

}  // namespace
}  // namespace korvane
