#include "shell/desktop/desktop_host.h"

#include <algorithm>

#include "shell/app_handle.h"

namespace korvane {

std::optional<std::string> DesktopHost::open_display(const std::string& program_name) {
  // Both parts of the window class follow the name, so the desktop groups the windows under the
  // entry of the same name. GTK's start sets a capitalised class of its own, so the class is set
  // once the display is open.
  g_set_prgname(program_name.c_str());
  if (!gtk_init_check(nullptr, nullptr)) return "não há display disponível para abrir janelas";
  gdk_set_program_class(program_name.c_str());
  return std::nullopt;
}

namespace {

void on_scheme_request_thunk(WebKitURISchemeRequest* request, gpointer host) {
  static_cast<DesktopHost*>(host)->on_scheme_request(request);
}

void on_automation_started_thunk(WebKitWebContext*, WebKitAutomationSession* session, gpointer host) {
  static_cast<DesktopHost*>(host)->on_automation_started(session);
}

}  // namespace

DesktopHost::DesktopHost(const AssetTable& assets, const WindowCapabilities& capabilities, DesktopOptions options)
    : assets_(assets), start_assets_(assets), capabilities_(capabilities), options_(std::move(options)) {
  context_ = webkit_web_context_new();
  webkit_web_context_register_uri_scheme(context_, "korvane", on_scheme_request_thunk, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
  webkit_security_manager_register_uri_scheme_as_secure(security, "korvane");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "korvane");
  if (options_.allow_automation) {
    webkit_web_context_set_automation_allowed(context_, TRUE);
    g_signal_connect(context_, "automation-started", G_CALLBACK(on_automation_started_thunk), this);
  }
}

DesktopHost::~DesktopHost() {
  // The application is gone by now: its window handlers must not run.
  set_window_event_handlers({});
  events_.shut_down();
  tearing_down_ = true;
  while (!windows_.empty()) destroy_window(windows_.back()->label);
  // The windows leave the screen now, even when this process goes on without a loop (a restart
  // waits for the program it started).
  if (GdkDisplay* display = gdk_display_get_default()) gdk_display_flush(display);
  {
    std::lock_guard lock(main_mutex_);
    if (drain_source_ != 0) g_source_remove(drain_source_);
    main_tasks_.clear();
  }
  g_object_unref(context_);
}

int DesktopHost::run(std::function<void()> when_idle) {
  if (when_idle) {
    when_idle_ = std::move(when_idle);
    when_idle_source_ = g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer data) -> gboolean {
          auto* host = static_cast<DesktopHost*>(data);
          host->when_idle_source_ = 0;
          auto task = std::move(host->when_idle_);
          task();
          return G_SOURCE_REMOVE;
        },
        this, nullptr);
  }
  gtk_main();
  if (when_idle_source_ != 0) g_source_remove(when_idle_source_);
  when_idle_source_ = 0;
  when_idle_ = nullptr;
  // No main-thread work runs from here on: what is queued now or posted later is dropped, so a
  // thread that waits for its answer gets a broken promise instead of waiting forever.
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(main_mutex_);
    loop_ended_ = true;
    dropped.swap(main_tasks_);
  }
  events_.shut_down();
  save_dialogs_.clear();
  return exit_code_;
}

void DesktopHost::quit(int code) {
  post_to_main([this, code] {
    exit_code_ = code;
    gtk_main_quit();
  });
}

void DesktopHost::post_to_main(std::function<void()> task) {
  std::unique_lock lock(main_mutex_);
  if (loop_ended_) {
    lock.unlock();
    return;  // `task` is dropped here, outside the lock
  }
  main_tasks_.push_back(std::move(task));
  if (drain_source_ != 0) return;
  drain_source_ = g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer host) -> gboolean {
        static_cast<DesktopHost*>(host)->run_main_tasks();
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
}

// Runs the queued tasks in the order they were posted, including those they post.
void DesktopHost::run_main_tasks() {
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard lock(main_mutex_);
      if (main_tasks_.empty()) {
        drain_source_ = 0;
        return;
      }
      task = std::move(main_tasks_.front());
      main_tasks_.pop_front();
    }
    task();
  }
}

DesktopHost::Window* DesktopHost::find(const std::string& label) const {
  for (const auto& window : windows_)
    if (window->label == label) return window.get();
  return nullptr;
}

bool DesktopHost::window_exists(const std::string& label) const { return find(label) != nullptr; }

std::vector<std::string> DesktopHost::window_labels() const {
  std::vector<std::string> labels;
  for (const auto& window : windows_) labels.push_back(window->label);
  return labels;
}

void DesktopHost::set_title(const std::string& label, const std::string& title) {
  if (Window* window = find(label)) gtk_window_set_title(GTK_WINDOW(window->window), title.c_str());
}

void DesktopHost::focus_window(const std::string& label) {
  Window* window = find(label);
  if (window == nullptr) return;
  gtk_window_deiconify(GTK_WINDOW(window->window));
  gtk_widget_show(window->window);
  gtk_window_present(GTK_WINDOW(window->window));
}

std::optional<std::string> DesktopHost::destroy_window(const std::string& label) {
  Window* window = find(label);
  if (window == nullptr) return "window not found";
  gtk_widget_destroy(window->window);  // "destroy" runs on_window_destroyed
  return std::nullopt;
}

void DesktopHost::on_window_destroyed(Window& window) {
  const std::string label = window.label;
  if (window.frame_wait != 0) g_source_remove(window.frame_wait);
  events_.close(label);
  windows_.erase(std::remove_if(windows_.begin(), windows_.end(), [&](const auto& w) { return w.get() == &window; }),
                 windows_.end());
  window_destroyed(label);
  if (windows_.empty() && !tearing_down_) quit(0);
}

void DesktopHost::emit(const EventTarget& target, const std::string& name, const std::string& payload_json) {
  queue_event(target, name, payload_json, true);
}

void DesktopHost::emit_paced(const EventTarget& target, const std::string& name, const std::string& payload_json) {
  queue_event(target, name, payload_json, false);
}

void DesktopHost::wait_for_event_room() { events_.wait_for_room(); }

void DesktopHost::queue_event(const EventTarget& target, const std::string& name, const std::string& payload_json,
                              bool at_once) {
  for (std::string& label : events_.add(target.label, event_entry(name, payload_json), at_once))
    post_to_main([this, label = std::move(label)] { deliver_events(label); });
}

// Hands the page of `label` what waits for it as one script, when it has finished the last one;
// a batch of paced events waits for the frame after the last batch began.
void DesktopHost::deliver_events(const std::string& label) {
  constexpr auto kFrame = std::chrono::milliseconds(16);
  Window* window = find(label);
  if (window == nullptr || !events_.waiting(label)) return;
  const bool at_once = events_.waiting_at_once(label);
  if (window->frame_wait != 0) {
    if (!at_once) return;
    g_source_remove(window->frame_wait);
    window->frame_wait = 0;
  }
  const auto now = std::chrono::steady_clock::now();
  if (now - window->last_batch < kFrame && !at_once) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(window->last_batch + kFrame - now);
    window->frame_wait = g_timeout_add(
        static_cast<guint>(left.count()),
        [](gpointer data) -> gboolean {
          auto* waiting = static_cast<Window*>(data);
          waiting->frame_wait = 0;
          waiting->host->deliver_events(waiting->label);
          return G_SOURCE_REMOVE;
        },
        window);
    return;
  }
  auto batch = events_.take(label);
  if (!batch) return;
  window->last_batch = now;
  // The page may answer after the host is gone, at the end of the program.
  std::weak_ptr<const bool> host_alive = alive_;
  write_event_batch_script(batch->events, window->batch_script);
  evaluate_script(label, window->batch_script,
                  [this, host_alive, label, ticket = batch->ticket](std::optional<std::string>) {
                    if (host_alive.expired()) return;
                    events_.taken(label, ticket);
                    deliver_events(label);
                  });
  // A batch of one huge event leaves no buffer of its size behind.
  if (window->batch_script.capacity() > 2 * EventQueues::kDefaultBatchBytes) std::string().swap(window->batch_script);
}

void DesktopHost::evaluate_script(const std::string& label, const std::string& script,
                                  std::function<void(std::optional<std::string>)> done) {
  Window* window = find(label);
  if (window == nullptr) {
    if (done) done(std::nullopt);
    return;
  }
  if (!done) {
    webkit_web_view_evaluate_javascript(window->view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
    return;
  }
  auto* callback = new std::function<void(std::optional<std::string>)>(std::move(done));
  webkit_web_view_evaluate_javascript(
      window->view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
      [](GObject* view, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::function<void(std::optional<std::string>)>> done(
            static_cast<std::function<void(std::optional<std::string>)>*>(data));
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
        if (value == nullptr) {
          g_error_free(error);
          (*done)(std::nullopt);
          return;
        }
        char* json = jsc_value_to_json(value, 0);
        (*done)(json ? std::optional<std::string>(json) : std::optional<std::string>("null"));
        g_free(json);
        g_object_unref(value);
      },
      callback);
}

}  // namespace korvane
