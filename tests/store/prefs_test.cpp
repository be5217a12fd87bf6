/*
 * Checks how preferences are read, validated, stored and announced to windows. Most tests go
 * through prefs_get and prefs_set in the command harness, which also captures events; write_pref
 * and prefs_delete act on the store directly and must raise none. Where the command's answer
 * cannot show what was stored, a raw connection to korvane.sqlite looks at the table itself. The
 * last test leaves its store unusable on purpose, and the fixture gives each test its own.
 */
#include <gtest/gtest.h>

#include "commands/all_commands.h"
#include "store/prefs.h"
#include "support/command_harness.h"
#include "support/raw_database.h"
#include "support/temp_store.h"

namespace korvane {
namespace {

using nlohmann::json;
using testing::CommandHarness;
using testing::TempStore;

class Prefs : public ::testing::Test {
 protected:
  Prefs() { harness.add_state(temp.shared()); }

  json get(const std::string& key) { return harness.call("prefs_get", {{"key", key}}).json(); }

  TempStore temp;
  CommandHarness harness{store_commands()};
};

// Sits on the limits that must still pass: 100 is allowed as a percentage, 2.0 counts as a whole
// number, and an unknown member is accepted.
const char* kSlosOk =
    R"({"leadTimeDays":3,"firstTrySuccessPct":100,"costPerDelivery":{"amount":10,"currency":"BRL"},"deliveriesPerPeriod":2.0,"extra":true})";

TEST_F(Prefs, ValidatedKeysRefuseTheFirstBrokenRuleAndKeepTheStoredValue) {
  const std::string lead = "invalid_pref: meta de lead time precisa ser um número de dias maior que zero";
  const std::string pct = "invalid_pref: meta de sucesso na 1ª tentativa precisa estar entre 0 (exclusive) e 100%";
  const std::string cost = "invalid_pref: meta de custo por entrega precisa de valor maior que zero e moeda USD ou BRL";
  const std::string deliveries = "invalid_pref: meta de entregas por período precisa ser um número inteiro maior ou igual a 1";
  const std::string budget = "invalid_pref: orçamento precisa de valor maior que zero e moeda USD ou BRL";
  const std::string fx = "invalid_pref: câmbio USD→BRL precisa ser um número maior que zero";
  const std::string days = "invalid_pref: janela da falha após publicar precisa ser um número inteiro de dias maior ou igual a 1";
  const std::string board = "invalid_pref: quadro do Trello com id inválido";
  const std::string list = "invalid_pref: lista \"Em andamento\" com id do Trello inválido";
  // Made of a permitted character only, so the length of 65 is the sole reason for refusal.
  const std::string board65(65, 'b');
  struct Case {
    const char* title;
    std::string key;
    std::string value;     // JSON text
    std::string expected;  // "" when accepted
  };
  // The goals are checked in the order lead time, percentage, cost, deliveries, and only the first
  // failure is reported. Each row therefore satisfies the rules before the one it breaks:
  // {"leadTimeDays":1} passes the first and fails on the missing percentage. A value that is not
  // an object fails the first rule.
  const Case cases[] = {
      {"slos complete", "painel.slos", kSlosOk, ""},
      {"slos string fails the first check", "painel.slos", R"("metas")", lead},
      {"slos lead time zero", "painel.slos", R"({"leadTimeDays":0})", lead},
      {"slos lead time text", "painel.slos", R"({"leadTimeDays":"3"})", lead},
      {"slos pct above 100", "painel.slos", R"({"leadTimeDays":1,"firstTrySuccessPct":100.5})", pct},
      {"slos pct zero", "painel.slos", R"({"leadTimeDays":1,"firstTrySuccessPct":0})", pct},
      {"slos pct missing", "painel.slos", R"({"leadTimeDays":1})", pct},
      {"slos cost currency", "painel.slos",
       R"({"leadTimeDays":1,"firstTrySuccessPct":50,"costPerDelivery":{"amount":1,"currency":"EUR"}})", cost},
      {"slos cost amount zero", "painel.slos",
       R"({"leadTimeDays":1,"firstTrySuccessPct":50,"costPerDelivery":{"amount":0,"currency":"USD"}})", cost},
      {"slos deliveries fraction", "painel.slos",
       R"({"leadTimeDays":1,"firstTrySuccessPct":50,"costPerDelivery":{"amount":1,"currency":"USD"},"deliveriesPerPeriod":2.5})", deliveries},
      {"slos deliveries zero", "painel.slos",
       R"({"leadTimeDays":1,"firstTrySuccessPct":50,"costPerDelivery":{"amount":1,"currency":"USD"},"deliveriesPerPeriod":0})", deliveries},
      {"budget ok", "painel.budget", R"({"amount":0.5,"currency":"USD"})", ""},
      {"budget negative", "painel.budget", R"({"amount":-1,"currency":"USD"})", budget},
      {"budget not object", "painel.budget", "12", budget},
      {"fx ok", "painel.fxRate", R"({"usdToBrl":5.1})", ""},
      {"fx missing", "painel.fxRate", R"({})", fx},
      {"days whole float", "painel.publishFailureDays", R"({"days":7.0})", ""},
      {"days fraction", "painel.publishFailureDays", R"({"days":1.5})", days},
      {"days null member", "painel.publishFailureDays", R"({"days":null})", days},
      {"in-progress list ok", "trello.inProgressList:b0ard1", R"({"listId":"L1st2"})", ""},
      {"in-progress list without board", "trello.inProgressList:", R"({"listId":"L1"})", board},
      {"in-progress list board of 65", "trello.inProgressList:" + board65, R"({"listId":"L1"})", board},
      {"in-progress list board with hyphen", "trello.inProgressList:a-b", R"({"listId":"L1"})", board},
      {"in-progress list id with hyphen", "trello.inProgressList:b1", R"({"listId":"a-b"})", list},
      {"in-progress list value not object", "trello.inProgressList:b1", R"("L1")", list},
      {"unvalidated key takes anything", "painel.other", R"({"leadTimeDays":-1})", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    harness.clear_events();
    // Cases share one store, so after "slos complete" the refused rows that follow must leave that
    // accepted value in place. Reordering the cases changes what this protects.
    const json before = get(c.key);
    auto answer = harness.call("prefs_set", {{"key", c.key}, {"value", json::parse(c.value)}});
    if (c.expected.empty()) {
      ASSERT_TRUE(answer.ok()) << answer.error();
      // The value is kept whole, including members that no rule looks at, such as "extra".
      EXPECT_EQ(get(c.key), json::parse(c.value));
      EXPECT_EQ(harness.events().size(), 1u);
    } else {
      EXPECT_EQ(answer.error(), c.expected);
      EXPECT_EQ(get(c.key), before);
      EXPECT_TRUE(harness.events().empty());
    }
  }
}

TEST_F(Prefs, NullDeletesOnlyTheValidatedAndDefaultModelKeys) {
  struct Case {
    std::string key;
    std::string stored;  // JSON text set first
    bool deleted;
  };
  // The default-model keys go by exact name: claude, codex and agent are deleted on null, while
  // cursor, like any ordinary key, keeps a row holding null.
  const Case cases[] = {
      {"painel.budget", R"({"amount":1,"currency":"USD"})", true},
      {"painel.slos", kSlosOk, true},
      {"painel.fxRate", R"({"usdToBrl":5})", true},
      {"painel.publishFailureDays", R"({"days":3})", true},
      {"trello.inProgressList:b1", R"({"listId":"l1"})", true},
      {"engines.claude.default_model", R"("opus")", true},
      {"engines.codex.default_model", R"("gpt")", true},
      {"engines.agent.default_model", R"("auto")", true},
      {"engines.cursor.default_model", R"("auto")", false},
      {"notifications", "true", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    ASSERT_TRUE(write_pref(temp.store(), c.key, json::parse(c.stored)));
    harness.clear_events();
    ASSERT_TRUE(harness.call("prefs_set", {{"key", c.key}, {"value", nullptr}}).ok());
    // A deleted key and a stored null both read as null, so this cannot tell them apart; the table
    // query below does.
    EXPECT_EQ(get(c.key), json());
    auto events = harness.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].payload, (json{{"key", c.key}, {"value", nullptr}}));
    testing::RawDatabase db(temp.env().data_dir() / "korvane.sqlite");
    // max gives one row even when no key matches, and coalesce turns its NULL into 'absent'. A
    // kept row holds the JSON text null, which is an ordinary string to SQL.
    EXPECT_EQ(db.one("SELECT coalesce(max(value_json), 'absent') FROM prefs WHERE key = '" + c.key + "'"),
              c.deleted ? "absent" : "null");
  }
}

TEST_F(Prefs, SetBroadcastsTheValueAsSentToEveryWindowAndStoresCompactJson) {
  // Spaces and the order z before a are there to be lost: the stored text has no spaces, and
  // nlohmann::json sorts the keys.
  const json value = json::parse(R"({ "z": [1, 2.5, "ã"], "a": {"b": null} })");
  ASSERT_TRUE(harness.call("prefs_set", {{"key", "git.panel:/home/ana/loja"}, {"value", value}}).ok());
  EXPECT_EQ(get("git.panel:/home/ana/loja"), value);
  auto events = harness.events();
  ASSERT_EQ(events.size(), 1u);
  // No label means that the event is not addressed to one particular window.
  EXPECT_FALSE(events[0].label.has_value());
  EXPECT_EQ(events[0].name, "prefs://changed");
  EXPECT_EQ(events[0].payload, (json{{"key", "git.panel:/home/ana/loja"}, {"value", value}}));
  testing::RawDatabase db(temp.env().data_dir() / "korvane.sqlite");
  EXPECT_EQ(db.one("SELECT value_json FROM prefs"), R"({"a":{"b":null},"z":[1,2.5,"ã"]})");
}

TEST_F(Prefs, BackendWritesReachNoWindow) {
  ASSERT_TRUE(write_pref(temp.store(), "path_cache", "/usr/bin:/bin"));
  ASSERT_TRUE(prefs_delete(temp.store(), "path_cache"));
  // Deleting a key that was never set counts as success.
  ASSERT_TRUE(prefs_delete(temp.store(), "never-set"));
  EXPECT_TRUE(harness.events().empty());
}

TEST_F(Prefs, AbsentKeyReadsNullAndAStoredTextThatIsNotJsonFailsOnlyThatKey) {
  EXPECT_EQ(get("nothing.here"), json());
  ASSERT_TRUE(write_pref(temp.store(), "ok", 1));
  testing::RawDatabase db(temp.env().data_dir() / "korvane.sqlite");
  // Written with raw SQL because write_pref takes a JSON value and so could not store text that
  // does not parse.
  db.exec("INSERT INTO prefs VALUES ('broken', '{nope')");
  auto answer = harness.call("prefs_get", {{"key", "broken"}});
  EXPECT_EQ(answer.error().rfind("pref `broken` não é JSON válido: ", 0), 0u) << answer.error();
  EXPECT_EQ(get("ok"), 1);
  // Setting the key must work without the old text being readable, which makes an overwrite the
  // way to recover it.
  ASSERT_TRUE(harness.call("prefs_set", {{"key", "broken"}, {"value", "fixed"}}).ok());
  EXPECT_EQ(get("broken"), "fixed");
}

TEST_F(Prefs, AHolderThatFailsPoisonsTheStoreForEveryLaterCall) {
  // The exception leaves the block while held still owns the connection, and unwinding releases it
  // in that state. From then on the store must refuse all use, as the interrupted work may have
  // been left half done.
  EXPECT_THROW(
      {
        auto held = lock_connection(temp.store());
        ASSERT_TRUE(held);
        throw std::runtime_error("falhou segurando a conexão");
      },
      std::runtime_error);
  for (const char* command : {"prefs_get", "prefs_set"}) {
    // Both commands get the same arguments, so prefs_get receives a value it has no need for.
    auto answer = harness.call(command, {{"key", "k"}, {"value", 1}});
    EXPECT_EQ(answer.error(), kPoisonedStoreText) << command;
  }
  // The refusal covers the whole store: a command unrelated to preferences and a direct read_pref
  // must both report it.
  EXPECT_EQ(harness.call("projects_recent").error(), kPoisonedStoreText);
  EXPECT_EQ(read_pref(temp.store(), "k").error(), kPoisonedStoreText);
}

}  // namespace
}  // namespace korvane
