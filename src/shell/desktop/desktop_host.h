#pragma once
// The desktop host: native GTK windows, each holding one WebKit web view that shows the
// embedded interface from the custom scheme korvane://localhost/. Pages reach the backend
// through a script-message handler (JSON calls) and through fetch on the custom scheme (raw
// bodies and byte answers); events enter the pages as script calls, in order, in batches of many
// events, at most one batch with a page at a time and one begun per frame.

#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "shell/asset_table.h"
#include "shell/capabilities.h"
#include "shell/event_queues.h"
#include "shell/page_calls.h"
#include "shell/shell.h"
#include "shell/start_assets.h"

namespace korvane {

struct DesktopOptions {
  std::string version;                  // the answer to `app_version`
  std::string content_security_policy;  // applied to every page
  std::string icon_name;                // the window icon from the icon theme, when the theme has it
  int icon_size = 0;                    // else this square window icon, RGBA
  std::vector<std::uint8_t> icon_rgba;
  // Lets a WebDriver session (started through WebKit's inspector server) drive the windows' web
  // views. Only test programs set it.
  bool allow_automation = false;
};

// The origin every page is served from.
inline constexpr std::string_view kAppOrigin = "korvane://localhost";

class DesktopHost : public Shell {
 public:
  // Names the program `program_name` for the window system (the class its windows carry, which
  // a desktop entry's StartupWMClass names) and opens the display; answers the error text when
  // there is none. Call once, before a host.
  static std::optional<std::string> open_display(const std::string& program_name);

  DesktopHost(const AssetTable& assets, const WindowCapabilities& capabilities, DesktopOptions options);
  ~DesktopHost() override;
  DesktopHost(const DesktopHost&) = delete;
  DesktopHost& operator=(const DesktopHost&) = delete;

  // Who receives the pages' commands; set before the first window.
  void set_dispatcher(CommandDispatcher dispatcher) { dispatcher_ = std::move(dispatcher); }

  // Runs the window system's loop on the calling (main) thread until quit(); answers the code.
  // The loop also ends, with code 0, when the last window has closed. `when_idle`, when given,
  // runs once the loop first has nothing more urgent to do: after the window's first events and
  // the web views' start-up messages. It does not run when the loop ends first.
  int run(std::function<void()> when_idle = nullptr);

  // Runs `script` in the page of window `label` (main thread). `done`, when given, receives the
  // script's result as JSON text, or nothing when the window is gone or the script failed.
  void evaluate_script(const std::string& label, const std::string& script,
                       std::function<void(std::optional<std::string>)> done = nullptr);

  void emit(const EventTarget& target, const std::string& name, const std::string& payload_json) override;
  void emit_paced(const EventTarget& target, const std::string& name, const std::string& payload_json) override;
  void wait_for_event_room() override;
  void post_to_main(std::function<void()> task) override;
  bool window_exists(const std::string& label) const override;
  std::vector<std::string> window_labels() const override;
  std::optional<std::string> build_window(const WindowRecord& record) override;
  void set_title(const std::string& label, const std::string& title) override;
  void focus_window(const std::string& label) override;
  std::optional<std::string> destroy_window(const std::string& label) override;
  void quit(int code) override;
  // The native save dialog (save action, the request's filter, overwrite confirmation), modal
  // over the active window. A chosen location that is not a local file is not a path.
  void save_file_dialog(const SaveFileRequest& request, std::function<void(SaveFileChoice)> done) override;

  // Files dropped on window `label` at GTK's logical position (x, y) in its view: its page hears
  // `shell://drag-drop` with the paths and the position in physical pixels.
  void drop_files(const std::string& label, std::vector<std::string> paths, int x, int y);

  // One window as its signal handlers see it.
  struct Window {
    DesktopHost* host;
    std::string label;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    std::optional<std::pair<int, int>> drop_at;  // a drop is under way at this point
    std::chrono::steady_clock::time_point last_batch{};  // when the page was last handed events
    guint frame_wait = 0;  // the timer that hands the page its next batch, while one is set
    std::string batch_script;  // the last batch's script; its storage serves the next one
  };

  // Called by the window's signal handlers and the page bridge (main thread).
  void on_window_destroyed(Window& window);
  void on_window_focused(Window& window) { window_focused(window.label); }
  bool on_close_requested(Window& window) { return window_close_requested(window.label); }
  void on_page_message(Window& window, JSCValue* message, WebKitScriptMessageReply* reply);
  void on_scheme_request(WebKitURISchemeRequest* request);
  // The web view of window `label`, or null.
  WebKitWebView* web_view(const std::string& label) const;
  // An automation session has started (only when `allow_automation`): it drives window `main`.
  void on_automation_started(WebKitAutomationSession* session);

 private:
  Window* find(const std::string& label) const;
  static bool is_local_page(WebKitWebView* view);
  void load_page(WebKitWebView* view, const std::string& page);
  std::optional<std::string> asset_contents(const std::string& path);
  void run_main_tasks();
  void queue_event(const EventTarget& target, const std::string& name, const std::string& payload_json, bool at_once);
  void deliver_events(const std::string& label);
  void on_save_dialog_response(GtkNativeDialog* dialog, gint response);
  void serve_asset(WebKitURISchemeRequest* request, const std::string& path);
  void serve_ipc(WebKitURISchemeRequest* request, const std::string& command);
  void shell_operation(Window& window, const std::string& operation, const std::string& args_json,
                       std::function<void(std::string)> reply);

  const AssetTable& assets_;
  StartAssets start_assets_;  // the first window's files, decompressed while its web view starts
  const WindowCapabilities& capabilities_;
  DesktopOptions options_;
  CommandDispatcher dispatcher_;
  WebKitWebContext* context_ = nullptr;
  std::vector<std::unique_ptr<Window>> windows_;  // in the order they were built
  EventQueues events_;  // for the windows whose pages may listen
  std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);  // expires with the host

  std::mutex main_mutex_;
  std::deque<std::function<void()>> main_tasks_;
  guint drain_source_ = 0;  // the idle source that runs the queued tasks, while one is pending
  std::function<void()> when_idle_;
  guint when_idle_source_ = 0;  // while `when_idle_` waits for the loop's first idle moment
  bool tearing_down_ = false;
  bool loop_ended_ = false;  // under main_mutex_
  int exit_code_ = 0;
  // The answer callbacks of the save dialogs on screen (main thread only); those still open when
  // the loop ends are destroyed unanswered.
  std::map<GtkNativeDialog*, std::function<void(SaveFileChoice)>> save_dialogs_;
};

}  // namespace korvane
