// The desktop host with the real embedded interface in a real window. Needs a display: it runs
// under Xvfb from scripts/tests.d/desktop-smoke (KORVANE_DESKTOP_SMOKE=1) and is skipped elsewhere.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "app/application.h"
#include "app/embedded_assets.h"
#include "commands/all_commands.h"
#include "log/app_log.h"
#include "shell/desktop/desktop_host.h"
#include "support/temp_env.h"

namespace korvane {
namespace {

// Runs the window system's loop until `done` holds or a minute has passed.
template <class Predicate>
bool pump_until(Predicate done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  guint tick = g_timeout_add(50, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  while (!done() && std::chrono::steady_clock::now() < deadline) g_main_context_iteration(nullptr, TRUE);
  g_source_remove(tick);
  return done();
}

std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

// Lets the window system work for a moment (pages load, scripts run).
void pump_briefly() {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
  pump_until([&] { return std::chrono::steady_clock::now() >= until; });
}

// Saves the whole screen as a PNG file.
void save_screen(const std::string& file) {
  GdkWindow* root = gdk_get_default_root_window();
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root), gdk_window_get_height(root));
  ASSERT_NE(shot, nullptr);
  EXPECT_TRUE(gdk_pixbuf_save(shot, file.c_str(), "png", nullptr, nullptr));
  g_object_unref(shot);
}

class DesktopSmoke : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("KORVANE_DESKTOP_SMOKE") == nullptr) GTEST_SKIP() << "runs under Xvfb from scripts/tests.d/desktop-smoke";
    ASSERT_EQ(DesktopHost::open_display("com.korvane.app"), std::nullopt);
    ASSERT_FALSE(embedded_assets().empty()) << "the interface is not built into this program";
    auto log = open_log(LaunchOrigin::Direto);
    ASSERT_TRUE(log);
    install_app_log(std::move(*log));
  }

  // Runs a script in the page of `main` and answers its result as JSON text.
  std::string page(DesktopHost& host, const std::string& script) {
    std::optional<std::optional<std::string>> result;
    host.evaluate_script("main", script, [&](std::optional<std::string> json) { result = std::move(json); });
    EXPECT_TRUE(pump_until([&] { return result.has_value(); })) << script;
    return result && *result ? **result : "<failed>";
  }

  // Waits until the page's script answers `expected`.
  bool page_reaches(DesktopHost& host, const std::string& script, const std::string& expected) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      if (page(host, script) == expected) return true;
      pump_briefly();
    }
    return false;
  }

  testing::TempEnv env_;
};

TEST_F(DesktopSmoke, TheEmbeddedPageBootsCallsCommandsAndHearsEventsInOrder) {
  const AppContext context = generated_context(embedded_assets());
  DesktopHost host(context.assets, context.capabilities,
                   DesktopOptions{context.config.version, context.config.content_security_policy, {}, 0, {}});

  std::optional<RawRequest> received;
  auto commands = all_commands();
  commands.push_back({"smoke_raw", CommandMode::Async, {param::raw()}, [&](CommandContext& ctx) {
                        received = ctx.raw();
                        return CommandAnswer::bytes(std::string("\x01\x02\xff", 3));
                      }});
  Application app(host, std::move(commands));
  host.set_dispatcher([&app](CommandCall call) { return app.dispatch(std::move(call)); });
  ASSERT_EQ(host.build_window(context.config.window), std::nullopt);

  // The page boots in its window and logs through gui_log.
  const auto log_file = app_log_path(env_.data_dir());
  ASSERT_TRUE(pump_until([&] { return read_file(log_file).find("[ui] interface iniciada na janela main") != std::string::npos; }))
      << "the log never showed the page's line: " << read_file(log_file);
  EXPECT_TRUE(page_reaches(host, "document.querySelector('[data-testid=main-app]') !== null", "true"));
  EXPECT_EQ(page(host, "document.title"), "\"Korvane\"");
  EXPECT_EQ(page(host, "window.__KORVANE_HOST__.label"), "\"main\"");
  EXPECT_EQ(page(host, "window.location.href"), "\"korvane://localhost/index.html\"");
  // The style sheet came written into the page; the fonts it names by address still load.
  EXPECT_EQ(page(host, "document.styleSheets[0].ownerNode.nodeName"), "\"STYLE\"");
  EXPECT_TRUE(page_reaches(host, "[...document.fonts].some(font => font.status === 'loaded')", "true"));
  const std::string background = page(host, "getComputedStyle(document.body).backgroundColor");
  EXPECT_NE(background, "\"rgba(0, 0, 0, 0)\"") << "the page's style sheet did not apply";

  // Events emitted to `main` reach the page in order; an event for another window does not.
  page(host,
       "window.__smoke = []; const deliver = window.__KORVANE_EVENT__;"
       "window.__KORVANE_EVENT__ = (name, payload) => { window.__smoke.push([name, payload]); deliver(name, payload); };"
       "true");
  for (int i = 0; i < 20; ++i) {
    app.handle().emit_to("main", "smoke://tick", nlohmann::json{{"i", i}});
    app.handle().emit_to("project-000000000000", "smoke://tick", nlohmann::json{{"i", -1}});
  }
  app.handle().emit_all("smoke://done", nlohmann::json(nullptr));
  ASSERT_TRUE(page_reaches(host, "window.__smoke.length", "21"));
  std::string expected = "[";
  for (int i = 0; i < 20; ++i) expected += "[\"smoke://tick\",{\"i\":" + std::to_string(i) + "}],";
  expected += "[\"smoke://done\",null]]";
  EXPECT_EQ(page(host, "window.__smoke"), expected);

  // A raw-body call arrives with its headers and its byte answer comes back.
  page(host,
       "window.__raw = null;"
       "fetch('korvane://localhost/ipc/smoke_raw', {method: 'POST', body: new Uint8Array([0, 137, 255]),"
       "  headers: {'x-korvane-suggested-name': 'foto.png', 'Content-Type': 'application/octet-stream'}})"
       ".then(r => r.arrayBuffer()).then(b => { window.__raw = Array.from(new Uint8Array(b)); },"
       "  e => { window.__raw = String(e); }); true");
  ASSERT_TRUE(page_reaches(host, "window.__raw", "[1,2,255]")) << page(host, "window.__raw");
  ASSERT_TRUE(received.has_value());
  EXPECT_EQ(received->body, std::string("\x00\x89\xff", 3));
  EXPECT_EQ(received->header("x-korvane-suggested-name"), "foto.png");

  // A JSON call through the script-message handler, and an unknown name.
  page(host,
       "window.__answers = [];"
       "window.webkit.messageHandlers.korvane.postMessage({cmd: 'nope', args: '{}'}).then(a => window.__answers.push(a));"
       "window.webkit.messageHandlers.korvane.postMessage({shell: 'app_version', args: '{}'}).then(a => window.__answers.push(a));"
       "window.webkit.messageHandlers.korvane.postMessage({shell: 'window_set_title', args: '{}'}).then(a => window.__answers.push(a));"
       "true");
  ASSERT_TRUE(page_reaches(host, "window.__answers.length", "3"));
  EXPECT_EQ(page(host, "window.__answers"),
            R"(["{\"err\":\"Command nope not found\"}","{\"ok\":\"2.0.0\"}","{\"err\":\"Command window_set_title not allowed by ACL\"}"])");

  // Inline scripts are refused by the page's policy; navigation away is refused.
  page(host, "window.__inline = false; const s = document.createElement('script'); s.textContent = 'window.__inline = true';"
             "document.body.appendChild(s); true");
  EXPECT_EQ(page(host, "window.__inline"), "false");
  // The policy closes the loads the interface never makes: a remote image and a fetch to
  // another origin are refused, and the page hears both refusals.
  page(host,
       "window.__refused = [];"
       "document.addEventListener('securitypolicyviolation', e => window.__refused.push(e.effectiveDirective));"
       "const image = document.createElement('img'); image.src = 'http://127.0.0.1:9/foto.png'; document.body.appendChild(image);"
       "fetch('http://127.0.0.1:9/dados.json').catch(() => {}); true");
  EXPECT_TRUE(page_reaches(host, "window.__refused.slice().sort()", R"(["connect-src","img-src"])"))
      << page(host, "window.__refused");
  page(host, "window.location.href = 'http://127.0.0.1:9/'; true");
  pump_briefly();
  EXPECT_EQ(page(host, "window.location.origin"), "\"korvane://localhost\"");

  // A reload boots the page once more.
  page(host, "window.__reloaded = false; window.location.reload(); true");
  EXPECT_TRUE(page_reaches(host, "window.__reloaded === undefined && document.querySelector('[data-testid=main-app]') !== null",
                           "true"));
  EXPECT_EQ(page(host, "getComputedStyle(document.body).backgroundColor"), background) << "the reloaded page is styled alike";

  if (const char* screenshot = std::getenv("KORVANE_DESKTOP_SCREENSHOT")) save_screen(screenshot);
}

// scripts/tests.d/desktop-smoke runs this once more under GDK_SCALE=2: the page must hear the
// drop's position in physical pixels, which it divides by its device pixel ratio.
TEST_F(DesktopSmoke, ADroppedFileReachesThePageAtItsPositionInPhysicalPixels) {
  const AppContext context = generated_context(embedded_assets());
  DesktopHost host(context.assets, context.capabilities,
                   DesktopOptions{context.config.version, context.config.content_security_policy, {}, 0, {}});
  Application app(host, all_commands());
  host.set_dispatcher([&app](CommandCall call) { return app.dispatch(std::move(call)); });
  ASSERT_EQ(host.build_window(context.config.window), std::nullopt);
  ASSERT_TRUE(page_reaches(host, "document.querySelector('[data-testid=main-app]') !== null", "true"));

  const std::string scale = page(host, "window.devicePixelRatio");
  const char* forced = std::getenv("GDK_SCALE");
  if (forced != nullptr) EXPECT_EQ(scale, forced);
  page(host,
       "window.__drops = []; const deliver = window.__KORVANE_EVENT__;"
       "window.__KORVANE_EVENT__ = (name, payload) => {"
       "  if (name === 'shell://drag-drop') window.__drops.push([payload.position.x / window.devicePixelRatio,"
       "                                                        payload.position.y / window.devicePixelRatio, payload.paths]);"
       "  deliver(name, payload); };"
       "true");
  host.drop_files("main", {"/tmp/foto.png"}, 300, 420);
  ASSERT_TRUE(page_reaches(host, "window.__drops.length", "1"));
  EXPECT_EQ(page(host, "window.__drops"), R"([[300,420,["/tmp/foto.png"]]])");
  host.drop_files("nenhuma", {"/tmp/foto.png"}, 1, 1);  // a window that is gone: nothing happens
}

}  // namespace
}  // namespace korvane
