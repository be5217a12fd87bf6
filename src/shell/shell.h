#pragma once
// What the backend asks of the window system: windows by label, events into pages, and the
// main thread. The desktop host (GTK + WebKit) and the loopback test host implement it.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvane {

// The constant description of a window that the shell builds (the configured window `main`,
// and project windows copied from it with their own label and title).
struct WindowRecord {
  std::string label;
  std::string title;
  std::string page = "index.html";
  int width = 1280;
  int height = 800;
  int min_width = 960;
  int min_height = 600;
};

// What the application hears of its windows. Every handler runs on the main thread; an unset
// handler is passed over.
struct WindowEventHandlers {
  // The user asks to close the window: answer true to keep it open.
  std::function<bool(const std::string& label)> close_requested;
  // The window is gone, closed by the user or destroyed by the backend.
  std::function<void(const std::string& label)> destroyed;
  // The window gained the keyboard focus.
  std::function<void(const std::string& label)> focused;
};

// What a save-file dialog proposes: a file name, optionally the folder it opens in, and one
// file-type filter by name and extensions (without the dot).
struct SaveFileRequest {
  std::string proposed_name;
  std::string folder;  // empty: the dialog's own choice
  std::string filter_name;
  std::vector<std::string> extensions;
};

// The user's answer to a save-file dialog.
struct SaveFileChoice {
  enum class Kind { Cancelled, Path, NotAPath };
  Kind kind = Kind::Cancelled;
  std::string path;  // Path: the chosen absolute file-system path
  static SaveFileChoice cancelled() { return {}; }
  static SaveFileChoice chosen(std::string p) { return {Kind::Path, std::move(p)}; }
  static SaveFileChoice not_a_path() { return {Kind::NotAPath, {}}; }
};

// Where an event goes: one window by label, or every window.
struct EventTarget {
  std::optional<std::string> label;  // none: every window
  static EventTarget window(std::string l) { return EventTarget{std::move(l)}; }
  static EventTarget all() { return EventTarget{}; }
};

class Shell {
 public:
  virtual ~Shell() = default;

  // Delivers event `name` with its JSON payload text to the target, in the order of the calls.
  // Nothing is delivered to a label without a window. Callable from any thread.
  virtual void emit(const EventTarget& target, const std::string& name, const std::string& payload_json) = 0;

  // Like emit, in the same order, for an event that comes in floods (a run's log): the host may
  // hold it until the window's next frame, to hand it over with the events that follow it.
  virtual void emit_paced(const EventTarget& target, const std::string& name, const std::string& payload_json) {
    emit(target, name, payload_json);
  }

  // Blocks the calling thread while the events waiting for some window pass the host's bound,
  // until its page has taken enough of them or the host ends; a host without a bound answers at
  // once. Never called on the main thread.
  virtual void wait_for_event_room() {}

  // Runs `task` on the main thread (the thread of the window system's loop), in order.
  virtual void post_to_main(std::function<void()> task) = 0;

  // Window operations by label; main thread only.
  virtual bool window_exists(const std::string& label) const = 0;
  virtual std::vector<std::string> window_labels() const = 0;
  // Builds and shows a window; answers an error text when the window system refuses.
  virtual std::optional<std::string> build_window(const WindowRecord& record) = 0;
  virtual void set_title(const std::string& label, const std::string& title) = 0;
  // Unminimise, show and focus, in that order; failures are ignored.
  virtual void focus_window(const std::string& label) = 0;
  // Closes the window without a further close request; an error text when it is already gone.
  virtual std::optional<std::string> destroy_window(const std::string& label) = 0;

  // Shows the save-file dialog (main thread) and calls `done` once, on the main thread, with the
  // user's answer. When the loop ends first, `done` is destroyed without being called.
  virtual void save_file_dialog(const SaveFileRequest& request, std::function<void(SaveFileChoice)> done) = 0;

  // Ends the window system's loop; the program then runs its exit path with `code`.
  virtual void quit(int code) = 0;

  // Sets who hears window events; main thread, before the first window is built.
  void set_window_event_handlers(WindowEventHandlers handlers) { window_events_ = std::move(handlers); }

 protected:
  // Hosts report their windows' events through these, on the main thread.
  bool window_close_requested(const std::string& label) {
    return window_events_.close_requested && window_events_.close_requested(label);
  }
  void window_destroyed(const std::string& label) {
    if (window_events_.destroyed) window_events_.destroyed(label);
  }
  void window_focused(const std::string& label) {
    if (window_events_.focused) window_events_.focused(label);
  }

 private:
  WindowEventHandlers window_events_;
};

}  // namespace korvane
