// Button events held behind the keys sent before them (clicks_after_keys.h). While events are
// held the page is asked how many keys it has seen, again every few milliseconds, and the events
// whose keys it has seen are handed to the view in order. A page that is slow through a long
// queue of keys is waited for as long as it takes them; but a key that never reaches the page
// (one WebKit keeps for itself) must not hold the pointer for good: once the page has taken no
// key for kStillLimitMs, the held events go on, and the keys unseen then are no longer waited for.
#include "shell/desktop/clicks_after_keys.h"

#include <cstdint>
#include <deque>

namespace korvane {

namespace {

constexpr guint kAskAgainMs = 4;
constexpr gint64 kStillLimitMs = 1000;
constexpr const char* kDataKey = "korvane-clicks-after-keys";

struct HeldEvent {
  GdkEvent* event;
  std::uint64_t keys_before;  // the keys sent to the view before this event
};

struct ClickOrder {
  WebKitWebView* view = nullptr;
  std::uint64_t keys_sent = 0;     // key presses handed to the view since its page was loaded
  std::uint64_t keys_skipped = 0;  // of them, keys no longer waited for (past the limit)
  std::uint64_t keys_known = 0;    // of them, keys the page had seen (or skipped) at its last answer
  std::deque<HeldEvent> held;
  gint64 last_progress = 0;        // when the page last took a key while events were held (µs)
  bool replaying = false;          // a held event is being handed to the view
  bool asking = false;             // the page was asked and has not answered
  guint ask_again = 0;             // the timer before the next question, while one is set
  GCancellable* cancellable = nullptr;
};

void ask_page(ClickOrder* order);

// Hands the view, in order, the held events whose keys the page has seen.
void hand_on(ClickOrder* order, std::uint64_t seen) {
  if (seen + order->keys_skipped > order->keys_known) order->last_progress = g_get_monotonic_time();
  order->keys_known = seen + order->keys_skipped;
  while (!order->held.empty() && order->held.front().keys_before <= order->keys_known) {
    GdkEvent* event = order->held.front().event;
    order->held.pop_front();
    if (gtk_widget_get_realized(GTK_WIDGET(order->view))) {
      order->replaying = true;
      gtk_widget_event(GTK_WIDGET(order->view), event);
      order->replaying = false;
    }
    gdk_event_free(event);
  }
  if (order->held.empty()) return;
  // A key that never reached the page stops holding the pointer once the page stands still.
  if (g_get_monotonic_time() - order->last_progress > kStillLimitMs * 1000) {
    order->keys_skipped = order->keys_sent - seen;
    hand_on(order, seen);
    return;
  }
  order->ask_again = g_timeout_add(kAskAgainMs, [](gpointer data) -> gboolean {
    auto* waiting = static_cast<ClickOrder*>(data);
    waiting->ask_again = 0;
    ask_page(waiting);
    return G_SOURCE_REMOVE;
  }, order);
}

void on_answer(GObject* source, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
  if (error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
    g_error_free(error);  // the view is gone, and its state with it
    return;
  }
  auto* order = static_cast<ClickOrder*>(data);
  order->asking = false;
  // A page that cannot answer (one being replaced) holds nothing.
  std::uint64_t seen = order->keys_sent - order->keys_skipped;
  if (value && jsc_value_is_number(value)) seen = static_cast<std::uint64_t>(jsc_value_to_double(value));
  if (error) g_error_free(error);
  if (value) g_object_unref(value);
  hand_on(order, seen);
}

void ask_page(ClickOrder* order) {
  order->asking = true;
  webkit_web_view_evaluate_javascript(order->view, "window.__korvaneKeysSeen", -1, nullptr, nullptr,
                                      order->cancellable, on_answer, order);
}

gboolean on_key_press(GtkWidget*, GdkEvent*, gpointer data) {
  static_cast<ClickOrder*>(data)->keys_sent += 1;
  return FALSE;
}

gboolean on_button(GtkWidget*, GdkEvent* event, gpointer data) {
  auto* order = static_cast<ClickOrder*>(data);
  if (order->replaying) return FALSE;
  if (order->held.empty()) {
    if (order->keys_sent <= order->keys_known) return FALSE;
    order->last_progress = g_get_monotonic_time();
  }
  order->held.push_back({gdk_event_copy(event), order->keys_sent});
  if (!order->asking && order->ask_again == 0) ask_page(order);
  return TRUE;
}

// A new page counts its keys from none.
void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  auto* order = static_cast<ClickOrder*>(data);
  order->keys_sent = 0;
  order->keys_skipped = 0;
  order->keys_known = 0;
}

void release(gpointer data) {
  auto* order = static_cast<ClickOrder*>(data);
  g_cancellable_cancel(order->cancellable);
  g_object_unref(order->cancellable);
  if (order->ask_again != 0) g_source_remove(order->ask_again);
  for (const HeldEvent& held : order->held) gdk_event_free(held.event);
  delete order;
}

}  // namespace

std::string_view keys_seen_script() {
  return "(() => {\n"
         "  let seen = 0;\n"
         "  addEventListener('keydown', (event) => { if (event.isTrusted) seen += 1; }, true);\n"
         "  Object.defineProperty(window, '__korvaneKeysSeen', { get: () => seen });\n"
         "})();\n";
}

void hold_clicks_behind_keys(WebKitWebView* view) {
  auto* order = new ClickOrder();
  order->view = view;
  order->cancellable = g_cancellable_new();
  g_object_set_data_full(G_OBJECT(view), kDataKey, order, release);
  g_signal_connect(view, "key-press-event", G_CALLBACK(on_key_press), order);
  g_signal_connect(view, "button-press-event", G_CALLBACK(on_button), order);
  g_signal_connect(view, "button-release-event", G_CALLBACK(on_button), order);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), order);
}

}  // namespace korvane
