#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>

#include "app/application.h"
#include "shell/loopback/loopback_host.h"
#include "windows/main_thread_call.h"
#include "support/asset_table_builder.h"

namespace korvane {
namespace {

using testing::BuiltAssetTable;

// A backend of a few probe commands that count their runs, over a real loopback host whose
// main loop runs on a thread of the fixture.
class LoopbackHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_ = std::make_unique<Application>(host_, probe_commands());
    host_.set_dispatcher([this](CommandCall call) { return app_->dispatch(std::move(call)); });
    ASSERT_EQ(host_.build_window(WindowRecord{"main", "Korvane"}), std::nullopt);
    ASSERT_EQ(host_.start(), std::nullopt);
    main_ = std::thread([this] { host_.run(); });
  }

  void TearDown() override {
    host_.quit(0);
    if (main_.joinable()) main_.join();
    host_.stop();
    app_.reset();
  }

  std::vector<CommandSpec> probe_commands() {
    using namespace param;
    return {
        {"probe_json", CommandMode::Sync, {text("message")},
         [this](CommandContext& ctx) {
           ++runs_;
           return CommandAnswer::json(nlohmann::json{{"echo", ctx.text("message")}});
         }},
        {"probe_raw", CommandMode::Async, {raw()},
         [this](CommandContext& ctx) {
           ++runs_;
           std::vector<int> bytes;
           for (unsigned char b : ctx.raw().body) bytes.push_back(b);
           return CommandAnswer::json(nlohmann::json{
               {"bytes", bytes}, {"name", ctx.raw().header("x-korvane-suggested-name").value_or("")}});
         }},
        {"probe_bytes", CommandMode::Sync, {}, [](CommandContext&) { return CommandAnswer::bytes(std::string("\0\1\xff", 3)); }},
        {"probe_fail", CommandMode::Async, {}, [](CommandContext&) { return CommandAnswer::error("falhou: de propósito"); }},
        {"probe_emit", CommandMode::Async, {window(), int64("count")},
         [](CommandContext& ctx) {
           for (std::int64_t i = 0; i < ctx.int64("count"); ++i) {
             ctx.app().emit_to(ctx.window(), "probe://tick", nlohmann::json{{"i", i}});
             ctx.app().emit_to("elsewhere", "probe://tick", nlohmann::json{{"i", -1}});
           }
           ctx.app().emit_all("probe://done", nlohmann::json{{"count", ctx.int64("count")}});
           return CommandAnswer::null();
         }},
    };
  }

  httplib::Client client() {
    httplib::Client c("127.0.0.1", host_.port());
    c.set_read_timeout(std::chrono::seconds(60));
    return c;
  }
  httplib::Headers with_token(httplib::Headers headers = {}) {
    headers.emplace("X-Korvane-Token", host_.token());
    return headers;
  }

  BuiltAssetTable assets_{{{"/index.html", "<!doctype html><script type=\"module\" src=\"/assets/i-12345678.js\"></script>"},
                           {"/assets/i-12345678.js", "console.log(1)"}}};
  LoopbackHost host_{assets_.table(), WindowCapabilities::korvane(),
                     LoopbackOptions{random_token(), 0, "2.0.0", "script-src 'self'"}};
  std::unique_ptr<Application> app_;
  std::thread main_;
  std::atomic<int> runs_{0};
};

TEST_F(LoopbackHostTest, CallsWithoutTheTokenOrFromAForeignOriginAreRefusedAndRunNothing) {
  struct Case {
    const char* name;
    httplib::Headers headers;
    int status;
  };
  const std::string token = host_.token();
  const std::vector<Case> cases = {
      {"no token", {}, 401},
      {"wrong token", {{"X-Korvane-Token", std::string(token.size(), '0')}}, 401},
      {"token prefix", {{"X-Korvane-Token", token.substr(0, 8)}}, 401},
      {"foreign origin", {{"X-Korvane-Token", token}, {"Origin", "http://evil.example"}}, 403},
      {"null origin", {{"X-Korvane-Token", token}, {"Origin", "null"}}, 403},
      {"foreign origin without token", {{"Origin", "http://evil.example"}}, 403},
      {"foreign host", {{"X-Korvane-Token", token}, {"Host", "evil.example"}}, 403},
  };
  auto c = client();
  for (const auto& row : cases) {
    auto res = c.Post("/ipc/probe_json?label=main", row.headers, R"({"message":"x"})", "application/json");
    ASSERT_TRUE(res) << row.name;
    EXPECT_EQ(res->status, row.status) << row.name;
  }
  EXPECT_EQ(runs_.load(), 0);

  httplib::Headers own = with_token({{"Origin", host_.origin()}});
  auto res = c.Post("/ipc/probe_json?label=main", own, R"({"message":"x"})", "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(runs_.load(), 1);
}

TEST_F(LoopbackHostTest, AnswersJsonBytesErrorsAndUnknownNames) {
  struct Case {
    const char* command;
    std::string body;
    int status;
    std::string content_type;
    std::string answer;
  };
  const std::vector<Case> cases = {
      {"probe_json", R"({"message":"olá"})", 200, "application/json", R"({"echo":"olá"})"},
      {"probe_json", R"({})", 400, "application/json", ""},
      {"probe_bytes", "{}", 200, "application/octet-stream", std::string("\0\1\xff", 3)},
      {"probe_fail", "{}", 400, "application/json", R"("falhou: de propósito")"},
      {"Probe_json", "{}", 404, "application/json", R"("Command Probe_json not found")"},
  };
  auto c = client();
  for (const auto& row : cases) {
    auto res = c.Post(("/ipc/" + std::string(row.command) + "?label=main").c_str(), with_token(), row.body,
                      "application/json");
    ASSERT_TRUE(res) << row.command;
    EXPECT_EQ(res->status, row.status) << row.command << " " << row.body;
    EXPECT_EQ(res->get_header_value("Content-Type"), row.content_type) << row.command;
    if (!row.answer.empty()) {
      EXPECT_EQ(res->body, row.answer) << row.command;
    }
  }
}

TEST_F(LoopbackHostTest, ARawBodyArrivesWithItsHeaders) {
  auto c = client();
  const std::string body("\x89PNG\0\xff", 6);
  auto res = c.Post("/ipc/probe_raw?label=main", with_token({{"x-korvane-suggested-name", "foto.png"}}), body,
                    "application/octet-stream");
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200) << res->body;
  auto answer = nlohmann::json::parse(res->body);
  EXPECT_EQ(answer["name"], "foto.png");
  EXPECT_EQ(answer["bytes"], nlohmann::json({0x89, 'P', 'N', 'G', 0, 0xff}));
}

TEST_F(LoopbackHostTest, EventsReachTheirWindowsStreamInTheOrderEmitted) {
  std::mutex mutex;
  std::condition_variable arrived;
  std::string received;
  std::thread listener([&] {
    auto c = client();
    c.Get(("/events?label=main&token=" + host_.token()).c_str(), [&](const char* data, std::size_t size) {
      std::lock_guard lock(mutex);
      received.append(data, size);
      arrived.notify_all();
      return received.find("probe://done") == std::string::npos;
    });
  });
  auto wait_for = [&](const std::string& text) {
    std::unique_lock lock(mutex);
    return arrived.wait_for(lock, std::chrono::seconds(60), [&] { return received.find(text) != std::string::npos; });
  };
  ASSERT_TRUE(wait_for(": connected"));

  auto res = client().Post("/ipc/probe_emit?label=main", with_token(), R"({"count":40})", "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  ASSERT_TRUE(wait_for("probe://done"));
  listener.join();

  std::string expected = ": connected\n\n";
  for (int i = 0; i < 40; ++i) expected += "event: probe://tick\ndata: {\"i\":" + std::to_string(i) + "}\n\n";
  expected += "event: probe://done\ndata: {\"count\":40}\n\n";
  EXPECT_EQ(received, expected);
}

TEST_F(LoopbackHostTest, ShellOperationsFollowTheWindowCapability) {
  auto c = client();
  auto version = c.Post("/shell/app_version?label=main", with_token(), "", "application/json");
  ASSERT_TRUE(version);
  EXPECT_EQ(version->status, 200);
  EXPECT_EQ(version->body, "\"2.0.0\"");

  for (const char* label : {"Main", "mainx", "projects-1"}) {
    auto refused = c.Post(("/shell/app_version?label=" + std::string(label)).c_str(), with_token(), "", "application/json");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 403) << label;
    EXPECT_EQ(refused->body, "\"Command app_version not allowed by ACL\"") << label;
  }
  auto unknown = c.Post("/shell/window_set_title?label=main", with_token(), "", "application/json");
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->body, "\"Command window_set_title not allowed by ACL\"");

  ASSERT_TRUE(c.Post("/__test/dialog", with_token(), R"(["/a","/b"])", "application/json"));
  auto dialog = c.Post("/shell/open_dialog?label=main", with_token(), "{}", "application/json");
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->body, R"(["/a","/b"])");
  auto no_answer = c.Post("/shell/open_dialog?label=main", with_token(), "{}", "application/json");
  ASSERT_TRUE(no_answer);
  EXPECT_EQ(no_answer->body, "null");
}

TEST_F(LoopbackHostTest, TheSaveDialogAnswersFromTheDialogQueue) {
  auto c = client();
  for (const char* queued : {R"("/tmp/r.pdf")", R"("relativo.pdf")", "5", "null"})
    ASSERT_TRUE(c.Post("/__test/dialog", with_token(), queued, "application/json"));
  using Kind = SaveFileChoice::Kind;
  const std::pair<Kind, std::string> expected[] = {
      {Kind::Path, "/tmp/r.pdf"}, {Kind::NotAPath, ""}, {Kind::NotAPath, ""}, {Kind::Cancelled, ""}, {Kind::Cancelled, ""}};
  for (const auto& [kind, path] : expected) {
    auto choice = std::make_shared<std::promise<SaveFileChoice>>();
    auto answered = choice->get_future();
    host_.post_to_main([this, choice] {
      host_.save_file_dialog(SaveFileRequest{"painel.pdf", {}, "PDF", {"pdf"}},
                             [choice](SaveFileChoice answer) { choice->set_value(std::move(answer)); });
    });
    ASSERT_EQ(answered.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    const SaveFileChoice got = answered.get();
    EXPECT_EQ(got.kind, kind) << path;
    EXPECT_EQ(got.path, path);
  }
}

TEST_F(LoopbackHostTest, CloseRequestsCanKeepAWindowOpenAndClosingReportsItsDestruction) {
  std::vector<std::string> heard;
  bool keep_open = true;
  host_.set_window_event_handlers(WindowEventHandlers{
      [&](const std::string& label) {
        heard.push_back("close-requested " + label);
        return keep_open;
      },
      [&](const std::string& label) { heard.push_back("destroyed " + label); },
      [&](const std::string& label) { heard.push_back("focused " + label); },
  });
  auto c = client();
  auto res = c.Post("/__test/windows/main/focus", with_token(), "", "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  res = c.Post("/__test/windows/main/close", with_token(), "", "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, R"({"closed":false})");
  EXPECT_TRUE(host_.window_exists("main"));

  keep_open = false;
  res = c.Post("/__test/windows/main/close", with_token(), "", "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, R"({"closed":true})");
  main_.join();  // the last window is gone: the main loop ends
  EXPECT_FALSE(host_.window_exists("main"));
  EXPECT_EQ(heard, (std::vector<std::string>{"focused main", "close-requested main", "close-requested main",
                                             "destroyed main"}));
}

TEST_F(LoopbackHostTest, ThePageComesWithItsPolicyAndHandsTheTokenToItsScripts) {
  auto c = client();
  auto page = c.Get(("/?label=main&token=" + host_.token()).c_str());
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->get_header_value("Content-Security-Policy"), "script-src 'self'");
  const std::string cookie = page->get_header_value("Set-Cookie");
  ASSERT_NE(cookie.find(host_.token()), std::string::npos);

  auto without = c.Get("/assets/i-12345678.js");
  ASSERT_TRUE(without);
  EXPECT_EQ(without->status, 401);
  auto script = c.Get("/assets/i-12345678.js", {{"Cookie", cookie.substr(0, cookie.find(';'))}});
  ASSERT_TRUE(script);
  EXPECT_EQ(script->status, 200);
  EXPECT_EQ(script->body, "console.log(1)");
  EXPECT_EQ(script->get_header_value("Content-Type"), "text/javascript; charset=utf-8");
}

TEST_F(LoopbackHostTest, AnswersGoOutUncompressedWhateverTheClientAccepts) {
  auto c = client();
  c.set_decompress(false);
  const httplib::Headers accepts{{"Accept-Encoding", "gzip, deflate, br"}};
  auto page = c.Get(("/?label=main&token=" + host_.token()).c_str(), accepts);
  ASSERT_TRUE(page);
  const std::string cookie = page->get_header_value("Set-Cookie");
  httplib::Headers asset_headers = accepts;
  asset_headers.emplace("Cookie", cookie.substr(0, cookie.find(';')));
  auto script = c.Get("/assets/i-12345678.js", asset_headers);
  auto answer = c.Post("/ipc/probe_json?label=main", with_token(accepts), R"({"message":"olá"})", "application/json");
  for (const auto* response : {&page, &script, &answer}) {
    ASSERT_TRUE(*response);
    EXPECT_EQ((*response)->status, 200);
    EXPECT_EQ((*response)->get_header_value("Content-Encoding"), "");
    EXPECT_EQ((*response)->get_header_value("Content-Length"), std::to_string((*response)->body.size()));
  }
  EXPECT_EQ(page->body.rfind("<!doctype html>", 0), 0u);
  EXPECT_EQ(script->body, "console.log(1)");
  EXPECT_EQ(nlohmann::json::parse(answer->body), (nlohmann::json{{"echo", "olá"}}));
}

TEST_F(LoopbackHostTest, WorkWaitingForTheMainThreadIsAnsweredOnceTheLoopHasEnded) {
  host_.quit(0);
  main_.join();
  auto outcome = std::make_shared<std::promise<std::string>>();
  std::future<std::string> waited = outcome->get_future();
  std::thread([this, outcome] {
    try {
      call_on_main(host_, [] { return 1; });
      outcome->set_value("ran");
    } catch (const std::future_error&) {
      outcome->set_value("dropped");
    }
  }).detach();
  ASSERT_EQ(waited.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "the worker waits forever";
  EXPECT_EQ(waited.get(), "dropped");
}

}  // namespace
}  // namespace korvane
