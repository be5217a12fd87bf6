/*
 * Shows a popup through libnotify, one call at a time. A known session bus is required before the
 * library is touched, then the library is initialised on first use, the body is adapted to what
 * the server reads, and the error text or none is returned.
 */
#include "platform/desktop_notification.h"

#include <mutex>

#include <libnotify/notify.h>

#include "platform/session_bus.h"

namespace korvane {
namespace {

bool server_reads_markup() {
  GList* caps = notify_get_server_caps();
  bool markup = false;
  for (GList* cap = caps; cap != nullptr; cap = cap->next)
    if (g_strcmp0(static_cast<const char*>(cap->data), "body-markup") == 0) markup = true;
  // The caller owns both the list and its strings, so g_free is applied to each element as well.
  g_list_free_full(caps, g_free);
  return markup;
}

std::mutex& notify_mutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

std::optional<std::string> show_desktop_notification(const std::string& title, const std::string& body) {
  if (!session_bus_known()) return "nenhum barramento de sessão D-Bus";
  // Held to the end of the call, so two threads cannot both find the library uninitialised and
  // start it.
  std::lock_guard lock(notify_mutex());
  if (!notify_is_initted() && !notify_init("Korvane")) return "não foi possível iniciar as notificações";
  std::string shown = body;
  if (server_reads_markup()) {
    gchar* escaped = g_markup_escape_text(body.c_str(), static_cast<gssize>(body.size()));
    shown = escaped;
    g_free(escaped);
  }
  NotifyNotification* notification = notify_notification_new(title.c_str(), shown.c_str(), nullptr);
  GError* error = nullptr;
  const bool shown_ok = notify_notification_show(notification, &error);
  g_object_unref(notification);
  if (shown_ok) return std::nullopt;
  // The library may refuse without filling in an error, so a fixed text covers that case.
  std::string text = error && error->message ? error->message : "o servidor de notificações recusou";
  if (error) g_error_free(error);
  return text;
}

}  // namespace korvane
