#pragma once
// The loopback host: the shell for tests, serving the embedded interface, commands and events
// over HTTP on 127.0.0.1 instead of windows on a screen. Windows are labels; a test opens one
// browser page per label. Every request must carry the launch's token, and a request from a
// foreign origin or host is refused before anything runs.

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/asset_table.h"
#include "shell/capabilities.h"
#include "shell/loopback/event_streams.h"
#include "shell/loopback/server_thread.h"
#include "shell/page_calls.h"
#include "shell/recorded_effects.h"
#include "shell/shell.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace korvane {

struct LoopbackOptions {
  std::string token;                    // every request must carry it
  int port = 0;                         // 0: any free port
  std::string version;                  // the answer to `app_version`
  std::string content_security_policy;  // sent with the page
};

// A fresh random token (32 hexadecimal characters).
std::string random_token();

class LoopbackHost : public Shell {
 public:
  LoopbackHost(const AssetTable& assets, const WindowCapabilities& capabilities, LoopbackOptions options);
  ~LoopbackHost() override;
  LoopbackHost(const LoopbackHost&) = delete;
  LoopbackHost& operator=(const LoopbackHost&) = delete;

  // Who receives the pages' commands; set before start().
  void set_dispatcher(CommandDispatcher dispatcher) { dispatcher_ = std::move(dispatcher); }
  // Who tells the project path that a window shows, for the test control's window list; set
  // before start(). Without it every window lists no project.
  void set_project_lookup(std::function<std::optional<std::string>(const std::string& label)> lookup) {
    project_lookup_ = std::move(lookup);
  }

  // Starts serving on 127.0.0.1 on its own threads and returns once connections are accepted;
  // answers the error text when it cannot listen.
  std::optional<std::string> start();
  int port() const { return port_; }
  // Where the backend records the browser openings, popups and sounds it would have made.
  std::shared_ptr<RecordedEffects> recorded_effects() const { return effects_; }
  // "http://127.0.0.1:<port>", the only origin whose requests are served.
  std::string origin() const;
  const std::string& token() const { return options_.token; }

  // Runs the main thread's tasks on the calling thread until quit(); answers the exit code.
  int run();
  // Stops serving: waiting requests are answered 503 and event streams end. Idempotent.
  void stop();

  void emit(const EventTarget& target, const std::string& name, const std::string& payload_json) override;
  void wait_for_event_room() override { streams_.wait_for_room(); }
  void post_to_main(std::function<void()> task) override;
  bool window_exists(const std::string& label) const override;
  std::vector<std::string> window_labels() const override;
  std::optional<std::string> build_window(const WindowRecord& record) override;
  void set_title(const std::string& label, const std::string& title) override;
  void focus_window(const std::string& label) override;
  std::optional<std::string> destroy_window(const std::string& label) override;
  void quit(int code) override;
  // Answers from the `/__test/dialog` queue: an absolute path is chosen, null (or an empty
  // queue) cancels, anything else is not a file-system path.
  void save_file_dialog(const SaveFileRequest& request, std::function<void(SaveFileChoice)> done) override;

 private:
  struct Window {
    std::string label;
    std::string title;
  };

  void add_routes();
  bool admit(const httplib::Request& req, httplib::Response& res) const;
  void serve_page(const httplib::Request& req, httplib::Response& res) const;
  void serve_asset(const httplib::Request& req, httplib::Response& res) const;
  void serve_ipc(const httplib::Request& req, httplib::Response& res);
  void serve_shell_operation(const httplib::Request& req, httplib::Response& res);
  void serve_events(const httplib::Request& req, httplib::Response& res);
  void serve_window_list(httplib::Response& res);
  void serve_window_close(const std::string& label, httplib::Response& res);
  void serve_window_focus(const std::string& label, httplib::Response& res);
  void serve_window_drop(const std::string& label, const std::string& body, httplib::Response& res);
  nlohmann::json shell_operation(const std::string& operation);

  // Runs `task` on the main thread and waits for what it answers; 503 when the host stops first.
  IpcResponse answer_on_main(std::function<void(std::function<void(IpcResponse)>)> task);

  const AssetTable& assets_;
  const WindowCapabilities& capabilities_;
  LoopbackOptions options_;
  CommandDispatcher dispatcher_;
  std::function<std::optional<std::string>(const std::string& label)> project_lookup_;
  EventStreams streams_;

  mutable std::mutex windows_mutex_;
  std::vector<Window> windows_;  // in the order they were built

  std::mutex main_mutex_;
  std::condition_variable main_wake_;
  std::deque<std::function<void()>> main_tasks_;
  std::optional<int> quit_code_;
  bool stopping_ = false;

  std::mutex test_mutex_;
  std::deque<nlohmann::json> dialog_answers_;
  nlohmann::json clipboard_image_ = nullptr;
  std::shared_ptr<RecordedEffects> effects_ = std::make_shared<RecordedEffects>();

  std::unique_ptr<httplib::Server> server_;
  std::unique_ptr<ServerThread> server_thread_;  // after server_: ends before it
  int port_ = 0;
};

}  // namespace korvane
