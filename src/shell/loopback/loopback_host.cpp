#include "shell/loopback/loopback_host.h"

#include <algorithm>
#include <chrono>
#include <future>

#include <httplib.h>
#include <openssl/rand.h>

namespace korvane {

std::string random_token() {
  unsigned char bytes[16];
  if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no random bytes for the token");
  static const char* digits = "0123456789abcdef";
  std::string token;
  for (unsigned char b : bytes) {
    token += digits[b >> 4];
    token += digits[b & 0xf];
  }
  return token;
}

LoopbackHost::LoopbackHost(const AssetTable& assets, const WindowCapabilities& capabilities, LoopbackOptions options)
    : assets_(assets), capabilities_(capabilities), options_(std::move(options)) {}

LoopbackHost::~LoopbackHost() { stop(); }

std::string LoopbackHost::origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::optional<std::string> LoopbackHost::start() {
  server_ = std::make_unique<httplib::Server>();
  // Event streams hold a thread each for as long as a page is open.
  server_->new_task_queue = [] { return new httplib::ThreadPool(64); };
  // A busy page can stop reading a large answer (a dashboard's months of rows) for seconds; the
  // library's 5 s default would cut it off mid-body.
  server_->set_write_timeout(60, 0);
  add_routes();
  const char* host = "127.0.0.1";
  if (options_.port == 0) {
    port_ = server_->bind_to_any_port(host);
    if (port_ < 0) return "não foi possível escutar em 127.0.0.1";
  } else {
    if (!server_->bind_to_port(host, options_.port))
      return "não foi possível escutar em 127.0.0.1:" + std::to_string(options_.port);
    port_ = options_.port;
  }
  server_thread_ = std::make_unique<ServerThread>(*server_);
  return std::nullopt;
}

void LoopbackHost::stop() {
  {
    std::lock_guard lock(main_mutex_);
    stopping_ = true;
  }
  main_wake_.notify_all();
  streams_.shut_down();
  if (server_thread_) server_thread_->stop();
}

int LoopbackHost::run() {
  std::unique_lock lock(main_mutex_);
  for (;;) {
    main_wake_.wait(lock, [this] { return quit_code_ || stopping_ || !main_tasks_.empty(); });
    if (quit_code_ || stopping_) break;
    auto task = std::move(main_tasks_.front());
    main_tasks_.pop_front();
    lock.unlock();
    task();
    lock.lock();
  }
  // No main-thread work runs from here on: what is queued is dropped (and what is posted later,
  // see post_to_main), so a thread that waits for its answer gets a broken promise instead of
  // waiting forever.
  std::deque<std::function<void()>> dropped;
  dropped.swap(main_tasks_);
  const int code = quit_code_.value_or(0);
  lock.unlock();
  return code;
}

void LoopbackHost::quit(int code) {
  {
    std::lock_guard lock(main_mutex_);
    if (!quit_code_) quit_code_ = code;
  }
  main_wake_.notify_all();
}

void LoopbackHost::post_to_main(std::function<void()> task) {
  {
    std::lock_guard lock(main_mutex_);
    if (quit_code_ || stopping_) return;  // the loop has ended or is ending: `task` is dropped
    main_tasks_.push_back(std::move(task));
  }
  main_wake_.notify_all();
}

IpcResponse LoopbackHost::answer_on_main(std::function<void(std::function<void(IpcResponse)>)> task) {
  auto answer = std::make_shared<std::promise<IpcResponse>>();
  auto future = answer->get_future();
  post_to_main([task = std::move(task), answer] {
    task([answer](IpcResponse response) { answer->set_value(std::move(response)); });
  });
  while (future.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
    std::lock_guard lock(main_mutex_);
    // The main loop has ended: a task it has not run never will.
    const bool ended = stopping_ || quit_code_;
    if (ended && future.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
      return {503, "application/json", "\"o programa está encerrando\""};
  }
  return future.get();
}

void LoopbackHost::emit(const EventTarget& target, const std::string& name, const std::string& payload_json) {
  std::lock_guard lock(windows_mutex_);
  for (const auto& window : windows_) {
    if (target.label && *target.label != window.label) continue;
    if (capabilities_.check_shell_operation(shell_op::event_listen, window.label, true)) continue;
    streams_.publish(window.label, name, payload_json);
  }
}

bool LoopbackHost::window_exists(const std::string& label) const {
  std::lock_guard lock(windows_mutex_);
  return std::any_of(windows_.begin(), windows_.end(), [&](const Window& w) { return w.label == label; });
}

std::vector<std::string> LoopbackHost::window_labels() const {
  std::lock_guard lock(windows_mutex_);
  std::vector<std::string> labels;
  for (const auto& window : windows_) labels.push_back(window.label);
  return labels;
}

std::optional<std::string> LoopbackHost::build_window(const WindowRecord& record) {
  std::lock_guard lock(windows_mutex_);
  for (const auto& window : windows_)
    if (window.label == record.label) return "a window with label `" + record.label + "` already exists";
  windows_.push_back({record.label, record.title});
  return std::nullopt;
}

void LoopbackHost::set_title(const std::string& label, const std::string& title) {
  std::lock_guard lock(windows_mutex_);
  for (auto& window : windows_)
    if (window.label == label) window.title = title;
}

void LoopbackHost::focus_window(const std::string& label) {
  if (!window_exists(label)) return;
  // As on a desktop, the focus event follows the request instead of running inside it.
  post_to_main([this, label] {
    if (window_exists(label)) window_focused(label);
  });
}

std::optional<std::string> LoopbackHost::destroy_window(const std::string& label) {
  bool last = false;
  {
    std::lock_guard lock(windows_mutex_);
    auto found = std::find_if(windows_.begin(), windows_.end(), [&](const Window& w) { return w.label == label; });
    if (found == windows_.end()) return "window not found";
    windows_.erase(found);
    last = windows_.empty();
  }
  window_destroyed(label);
  if (last) quit(0);
  return std::nullopt;
}

}  // namespace korvane
