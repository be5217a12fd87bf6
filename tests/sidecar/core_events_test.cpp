// The books the core link keeps from the core's lines and from the interface's requests.
#include <gtest/gtest.h>

#include <mutex>

#include "lifecycle/lifecycle_state.h"
#include "sidecar/core_events.h"
#include "sidecar/core_line.h"
#include "sidecar/refused_line_log.h"
#include "sidecar/run_lock_events.h"
#include "support/eventually.h"
#include "support/stand_in_core.h"
#include "trello/automation_feed.h"
#include "worktree/worktree_executions.h"

namespace korvane::testing {
namespace {

using nlohmann::json;

// The tests put core lines straight into `handle_core_line` and then read the three books: active
// executions, session marks and automation events. With `false` no core is up, so requests answer
// that the sidecar is unavailable while the books can still be checked.
struct Books {
  StandInCore core{false};
  void line(const json& message) { handle_core_line(core.harness().app(), message.dump()); }
  // Drains the feed: a zero timeout takes what is queued and stops at the first empty receive.
  // Each call therefore returns just the events since the previous call, which the tests use to
  // discard or separate steps.
  std::vector<AutomationEvent> automation() {
    std::vector<AutomationEvent> events;
    while (auto event = core.feed()->receive(std::chrono::milliseconds(0))) events.push_back(*event);
    return events;
  }
  // Returns a copy of the mark, so the caller can read it after the locked view of the marks is
  // gone. An unknown session gives `nullopt`.
  std::optional<SessionMark> mark(const std::string& id) {
    auto marks = core.feed()->lock_marks();
    auto found = marks->find(id);
    if (found == marks->end()) return std::nullopt;
    return found->second;
  }
};

TEST(CoreEvents, SessionStartedAddsTheExecutionTheMarkAndTheAutomationEvent) {
  Books books;
  // Both spellings of the id are present with different values; the check on `session_id` below
  // shows that `sessionId` wins, giving s1 and not a1.
  books.line({{"type", "session.started"}, {"sessionId", "s1"}, {"session_id", "a1"}, {"project", "/p"}, {"command", "planning"}});
  auto active = list_active_executions(*books.core.lifecycle());
  ASSERT_EQ(active.size(), 1u);
  EXPECT_EQ(active[0].label, "/planning em /p");
  EXPECT_EQ(active[0].kind, "sessão");
  EXPECT_EQ(active[0].session_id, "s1");
  auto mark = books.mark("s1");
  ASSERT_TRUE(mark);
  // A session is busy from its start, without waiting for a first message. Kind 1 stands for the
  // planning command here, and the automation event carries the same number.
  EXPECT_EQ(mark->busy, 1);
  EXPECT_EQ(mark->kind, 1);
  EXPECT_EQ(books.automation(), (std::vector<AutomationEvent>{{"/p", 1, kMomentStarted}}));
  auto events = books.core.harness().events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "core://event");
  EXPECT_FALSE(events[0].label) << "without a window registry the event goes to every window";

  // A turn's end clears `busy` but keeps the mark, since the session is still open and may be sent
  // more.
  books.line({{"type", "session.turn"}, {"sessionId", "s1"}, {"project", "/p"}});
  EXPECT_EQ(books.mark("s1")->busy, 0);
  books.line({{"type", "session.result"}, {"sessionId", "s1"}, {"project", "/p"}, {"is_error", false}});
  EXPECT_TRUE(list_active_executions(*books.core.lifecycle()).empty());
  EXPECT_FALSE(books.mark("s1"));
  // The earlier drain took the start event, so this list also shows that the turn added nothing to
  // the feed.
  EXPECT_EQ(books.automation(), (std::vector<AutomationEvent>{{"/p", 1, kMomentSucceeded}}));
}

// With no command, the label falls back to "sessão", and neither a mark nor an automation event is
// made, at the start or at the result.
TEST(CoreEvents, ASessionWithoutCommandIsActiveButUnmarked) {
  Books books;
  books.line({{"type", "session.started"}, {"sessionId", "s1"}, {"project", "/p"}});
  auto active = list_active_executions(*books.core.lifecycle());
  ASSERT_EQ(active.size(), 1u);
  EXPECT_EQ(active[0].label, "/sessão em /p");
  EXPECT_FALSE(books.mark("s1"));
  EXPECT_TRUE(books.automation().empty());
  // The start used `sessionId` and this result uses `session_id`, yet both must lead to the same
  // entry, or the execution would stay listed for good.
  books.line({{"type", "session.result"}, {"session_id", "s1"}, {"project", "/p"}});
  EXPECT_TRUE(list_active_executions(*books.core.lifecycle()).empty()) << "keyed by session_id without sessionId";
  EXPECT_TRUE(books.automation().empty());
}

TEST(CoreEvents, RequestsUpdateTheMarksEvenWhenTheCoreIsDown) {
  Books books;
  for (const char* id : {"idle", "busy", "third"})
    books.line({{"type", "session.started"}, {"sessionId", id}, {"project", "/p"}, {"command", "chat"}});
  // Makes "idle" the one session that is not busy; the other two stay busy from their start.
  books.line({{"type", "session.turn"}, {"sessionId", "idle"}});
  // Throws away the three start events so that the last check sees the failure alone.
  books.automation();
  auto request = [&](const json& payload) {
    return books.core.harness().call("core_request", {{"payload", payload}});
  };
  // The request fails because no core is up, but the marks checked below change all the same: the
  // books are updated whether or not the line can be delivered.
  EXPECT_EQ(request({{"type", "session.end"}, {"sessionId", "idle"}}).error(), "sidecar indisponível");
  EXPECT_EQ(books.mark("idle")->cancel_requested, 0) << "ending an idle session is no cancel";
  request({{"type", "session.end"}, {"sessionId", "busy"}});
  EXPECT_EQ(books.mark("busy")->cancel_requested, 1);
  // A send to an unknown session must not create a mark, or sessions that never started would
  // appear in the books.
  request({{"type", "session.send"}, {"sessionId", "nobody"}});
  EXPECT_FALSE(books.mark("nobody"));
  // A send makes an idle session busy again, so all three are busy when the cancel of everything
  // arrives.
  request({{"type", "session.send"}, {"sessionId", "idle"}});
  EXPECT_EQ(books.mark("idle")->busy, 1);

  books.core.executions()->register_running_worktree("/wt/a");
  request({{"type", "core.cancelAll"}});
  // No earlier request touched "third", so its flag can come from `core.cancelAll` alone.
  for (const char* id : {"idle", "busy", "third"}) EXPECT_EQ(books.mark(id)->cancel_requested, 1) << id;
  EXPECT_TRUE(books.core.executions()->worktree_cancel_requested("/wt/a"));

  // The line says `is_error` is false, yet the moment is a failure because a cancel was requested
  // before the result. Kind 3 is the chat command's.
  books.line({{"type", "session.result"}, {"sessionId", "third"}, {"project", "/p"}, {"is_error", false}});
  EXPECT_EQ(books.automation(), (std::vector<AutomationEvent>{{"/p", 3, kMomentFailed}})) << "cancelled counts as failed";
}

TEST(CoreEvents, RunsAreActiveFromStartedToFinished) {
  Books books;
  books.line({{"type", "run.started"}, {"project", "/p"}, {"run", "r1"}});
  auto active = list_active_executions(*books.core.lifecycle());
  ASSERT_EQ(active.size(), 1u);
  EXPECT_EQ(active[0].label, "vizorurur.ir (run r1) em /p");
  EXPECT_EQ(active[0].kind, "run");
  books.line({{"type", "session.started"}, {"sessionId", "s1"}, {"project", "/p"}, {"command", "chat"}});
  // The session comes first although the run started earlier, so the list does not follow the
  // order of starting. The JSON holds kind and label and leaves the session id out.
  EXPECT_EQ(executions_json(list_active_executions(*books.core.lifecycle())).dump(),
            "[{\"kind\":\"sessão\",\"label\":\"/chat em /p\"},{\"kind\":\"run\",\"label\":\"vizorurur.ir (run r1) em /p\"}]");
  // The finishing line has no run id, so the run's entry must be found by its project. The chat
  // session of the same project has to stay, hence one entry left.
  books.line({{"type", "run.finished"}, {"project", "/p"}, {"status", "failed"}});
  EXPECT_EQ(list_active_executions(*books.core.lifecycle()).size(), 1u);
  // Starts appear in the order they came in, with kind 4 for the run and 3 for the chat. The
  // status "failed" decides the run's last moment.
  EXPECT_EQ(books.automation(), (std::vector<AutomationEvent>{{"/p", 4, kMomentStarted}, {"/p", 3, kMomentStarted}, {"/p", 4, kMomentFailed}}));
}

TEST(CoreEvents, ALineThatIsNotJsonBecomesATransportError) {
  Books books;
  handle_core_line(books.core.harness().app(), "{not json");
  auto events = books.core.harness().events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_FALSE(events[0].label);
  EXPECT_EQ(events[0].payload["context"], "transport");
  // Just the prefix is compared, because the text after it is the parser's own detail.
  EXPECT_EQ(events[0].payload["message"].get<std::string>().rfind("linha inválida do sidecar: ", 0), 0u);
}

TEST(CoreEvents, ANumberBeyondADoubleIsAnUnreadableLineNotACrash) {
  // The numbers are well-formed JSON but exceed the largest double, about 1.8e308. The third hides
  // one at `run.meta.pid`, the place where the run's process id is read, so reading must fail
  // before that step.
  for (const char* line : {"{\"type\":1e999}", "[-2e400]", "{\"type\":\"run.state\",\"run\":{\"meta\":{\"pid\":9e9999}}}"}) {
    Books books;
    handle_core_line(books.core.harness().app(), line);
    auto events = books.core.harness().events();
    // One event means that the refused line is replaced by the error and not forwarded beside it.
    ASSERT_EQ(events.size(), 1u) << line;
    EXPECT_EQ(events[0].payload["context"], "transport") << line;
    EXPECT_EQ(events[0].payload["message"].get<std::string>().rfind("linha inválida do sidecar: ", 0), 0u) << line;
  }
}

TEST(CoreEvents, TheCapHoldsForTheTextThePageReceives) {
  // Line separators double in size when escaped for the page.
  std::string separators;
  // Each separator is 3 bytes raw and 6 once escaped. Three million make 9,000,000 bytes, under
  // the 16 MiB limit of 16,777,216, but 18,000,000 after escaping, so the limit must be applied
  // again to the escaped text.
  for (int i = 0; i < 3'000'000; ++i) separators += "\xE2\x80\xA8";
  const std::string line = R"({"type":"run.log","project":"/p","line":")" + separators + R"("})";
  ASSERT_LT(line.size(), kMaxCoreLineBytes);
  Books books;
  handle_core_line(books.core.harness().app(), line);
  auto events = books.core.harness().events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_LE(events[0].payload_text.size(), kMaxCoreLineBytes);
  EXPECT_EQ(events[0].payload["context"], "transport");
  EXPECT_EQ(events[0].payload["message"], "linha inválida do sidecar: maior que 16 MiB como a página a recebe");
}

TEST(CoreEvents, ARefusedLineIsLoggedWithItsReasonAndLengthNeverItsText) {
  Books books;
  std::vector<std::string> logged;
  // The log is registered as app state, where `handle_core_line` finds it, and its sink writes
  // into a vector in place of the real log.
  books.core.harness().add_state(std::make_shared<RefusedLineLog>([&](std::string_view text) { logged.emplace_back(text); }));
  const std::string line = R"({"secret-looking text": )";
  handle_core_line(books.core.harness().app(), line);
  // A readable line follows the refused one; the count of one below shows that it is not logged.
  handle_core_line(books.core.harness().app(), R"({"type":"run.log"})");
  ASSERT_EQ(logged.size(), 1u);
  // The number in brackets is the refused line's length in bytes, which helps to trace it without
  // showing what it held.
  EXPECT_EQ(logged[0].rfind("linha do sidecar recusada (" + std::to_string(line.size()) + " bytes): ", 0), 0u) << logged[0];
  // A parser's message may quote the input it failed on, so the reason is searched for the line's
  // text as well.
  EXPECT_EQ(logged[0].find("secret-looking"), std::string::npos) << logged[0];
}

TEST(CoreEvents, TheLogOfRefusedLinesWritesAFewASecondAndCountsTheRest) {
  // The log reads this variable through the second callback, so adding to it moves the log's time
  // without sleeping.
  auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  std::vector<std::string> logged;
  RefusedLineLog refused([&](std::string_view text) { logged.emplace_back(text); }, [&] { return now; });
  // Twelve refusals in one instant fill the quota of `kPerSecond`; the rest are counted but not
  // written.
  for (int i = 0; i < 12; ++i) refused.record("não é JSON", 10);
  EXPECT_EQ(logged.size(), RefusedLineLog::kPerSecond);
  // At 999 ms the first second is still open, so the thirteenth refusal is counted too.
  now += std::chrono::milliseconds(999);
  refused.record("não é JSON", 10);
  EXPECT_EQ(logged.size(), RefusedLineLog::kPerSecond);
  // At exactly 1000 ms a new second begins. Of 13 refusals 5 were written, so the next line
  // carries the other 8.
  now += std::chrono::milliseconds(1);
  refused.record("vazia", std::nullopt);
  ASSERT_EQ(logged.size(), RefusedLineLog::kPerSecond + 1);
  EXPECT_EQ(logged.back(), "linha do sidecar recusada (tamanho desconhecido): vazia (8 outras recusadas fora do log)");
  // The count was reset when it was written, so this line ends after its reason.
  refused.record("não é JSON", 10);
  EXPECT_EQ(logged.back(), "linha do sidecar recusada (10 bytes): não é JSON");
}

TEST(CoreEvents, TheCountOfRefusedLinesLeftOutIsWrittenOnceTheirSecondIsOver) {
  auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  std::vector<std::string> logged;
  RefusedLineLog refused([&](std::string_view text) { logged.emplace_back(text); }, [&] { return now; });
  // Eight refusals with five written leave three for `flush_due` to report. No later refusal is
  // needed for that, unlike in the test above, where the next line carried the count.
  for (int i = 0; i < 8; ++i) refused.record("não é JSON", 10);
  now += std::chrono::milliseconds(999);
  refused.flush_due();
  EXPECT_EQ(logged.size(), RefusedLineLog::kPerSecond) << "the second of the burst is not over";
  now += std::chrono::milliseconds(1);
  refused.flush_due();
  ASSERT_EQ(logged.size(), RefusedLineLog::kPerSecond + 1);
  EXPECT_EQ(logged.back(), "linhas do sidecar recusadas (3 outras recusadas fora do log)");
  // A second flush has nothing left to write, and the refusal after it adds one plain line, which
  // makes the total `kPerSecond` plus two.
  refused.flush_due();
  refused.record("vazia", std::nullopt);
  ASSERT_EQ(logged.size(), RefusedLineLog::kPerSecond + 2);
  EXPECT_EQ(logged.back(), "linha do sidecar recusada (tamanho desconhecido): vazia") << "the count was written once";
}

// Nothing refused after the burst: the log's own timer writes the count.
TEST(CoreEvents, ABurstOfRefusedLinesHasItsCountWrittenWithoutALaterRefusal) {
  // The sink can run on the log's timer while the test reads the vector, so both sides take this
  // mutex.
  std::mutex mutex;
  std::vector<std::string> logged;
  RefusedLineLog refused([&](std::string_view text) {
    std::lock_guard lock(mutex);
    logged.emplace_back(text);
  });
  for (int i = 0; i < 12; ++i) refused.record("não é JSON", 10);
  // Each of the 12 is in the log on its own or in a count (a stalled machine may begin a second).
  const auto accounted = [&] {
    std::lock_guard lock(mutex);
    std::uint64_t lines = 0;
    bool counted = false;
    for (const std::string& text : logged) {
      // The space after "linha" keeps out the separate count line, which starts with "linhas" and
      // stands for no refusal of its own.
      if (text.rfind("linha do sidecar recusada (", 0) == 0) ++lines;
      // One line may hold a refusal and a count, so this check is made apart from the one above.
      // The search goes back from the ending to the nearest bracket: "(7 outras" yields "7", and
      // five written lines plus 7 make 12.
      if (const auto count = text.rfind(" outras recusadas fora do log)"); count != std::string::npos) {
        const auto open = text.rfind('(', count);
        lines += std::stoull(text.substr(open + 1, count - open - 1));
        counted = true;
      }
    }
    // Asking for `counted` as well rules out a pass in which all twelve were written one by one
    // and no count appeared.
    return counted && lines == 12;
  };
  // The text after `<<` is built when the check has failed; its lambda takes the mutex again,
  // which `accounted` has released by then.
  EXPECT_TRUE(eventually(accounted)) << [&] {
    std::lock_guard lock(mutex);
    std::string all;
    for (const std::string& text : logged) all += text + "\n";
    return all;
  }();
}

TEST(CoreEvents, ReadsTheRunProcessIdOnlyFromDecimalText) {
  struct Case { json pid; std::optional<std::int64_t> expected; };
  // Spaces around the digits and a single plus sign are accepted. The lowest id taken is 2, so "1"
  // and "-5" give nothing, as do a JSON number in place of text and twenty nines, which overflow
  // 64 bits.
  const Case cases[] = {{"1234", 1234}, {" +77 ", 77}, {"2", 2}, {"1", std::nullopt}, {"-5", std::nullopt},
                        {"12a", std::nullopt}, {"", std::nullopt}, {1234, std::nullopt}, {"++3", std::nullopt},
                        {"99999999999999999999", std::nullopt}};
  for (const auto& c : cases) {
    const json line{{"type", "run.state"}, {"run", {{"meta", {{"pid", c.pid}}}}}};
    auto message = read_core_line(line.dump());
    // An unusable pid does not make the line unreadable: the line is read in each case, and just
    // the id is missing.
    ASSERT_TRUE(message) << message.error();
    EXPECT_EQ(run_state_pid(*message), c.expected) << c.pid.dump();
  }
}

}  // namespace
}  // namespace korvane::testing
