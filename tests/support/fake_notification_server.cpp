/*
 * Puts a small notification service on the session bus from a thread with its own GLib main
 * context. The constructor starts that thread and waits until serve has settled whether it owns
 * the bus name. From then on the loop hands each call to on_call, which stores notifications under
 * the mutex for received to copy out. The destructor quits the loop through the same context and
 * joins the thread before releasing either.
 */
#include "support/fake_notification_server.h"

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <gio/gio.h>

namespace korvane::testing {
namespace {

// GLib checks incoming calls against these signatures before on_call sees them, so the handler can
// read parameters by index without testing their types. A method added to on_call has to be
// declared here too, or its calls are refused before they get there.
constexpr const char* kIntrospection = R"(<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  </interface>
</node>)";

}  // namespace

// State shared by the constructing thread and the service thread. The mutex guards received, ready
// and finished_start; capabilities is set before the thread starts and only read afterwards, so it
// needs no lock.
struct FakeNotificationServer::Impl {
  std::vector<std::string> capabilities;
  mutable std::mutex mutex;
  std::condition_variable changed;
  std::vector<ReceivedNotification> received;
  bool ready = false;
  // Set on success and failure alike, so the constructor's wait ends as soon as the outcome is
  // known, while ready tells which it was.
  bool finished_start = false;
  GMainContext* context = nullptr;
  GMainLoop* loop = nullptr;
  std::thread thread;

  static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* params,
                      GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    const std::string name = method;
    if (name == "GetCapabilities") {
      GVariantBuilder caps;
      g_variant_builder_init(&caps, G_VARIANT_TYPE("as"));
      for (const auto& cap : self->capabilities) g_variant_builder_add(&caps, "s", cap.c_str());
      // The "(as)" format consumes the builder, so it is not ended or cleared separately.
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(as)", &caps));
    } else if (name == "Notify") {
      const gchar* summary = nullptr;
      const gchar* body = nullptr;
      // Arguments 3 and 4 are the summary and body, after the application name, replaced id and
      // icon. The & form borrows pointers into params, so nothing is freed here, and received
      // keeps its own copies.
      g_variant_get_child(params, 3, "&s", &summary);
      g_variant_get_child(params, 4, "&s", &body);
      std::lock_guard lock(self->mutex);
      self->received.push_back({summary, body});
      // The id is the count after adding, so the first notification gets 1 and none gets 0, which
      // the protocol does not allow as an id.
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", static_cast<guint>(self->received.size())));
    } else if (name == "GetServerInformation") {
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(ssss)", "fake", "korvane-tests", "1", "1.2"));
    } else {
      // Of the declared methods only CloseNotification comes here; a null value sends an empty
      // reply.
      g_dbus_method_invocation_return_value(invocation, nullptr);
    }
  }

  void serve() {
    // GDBus delivers calls on the context that is the thread default at registration, so this push
    // has to come before the object is registered.
    g_main_context_push_thread_default(context);
    GError* error = nullptr;
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    // A connection of its own, not the shared one of g_bus_get_sync, so serve can close it without
    // cutting off other users in the process. The message bus flag makes GLib send the Hello that
    // a bus expects first.
    GDBusConnection* connection =
        address ? g_dbus_connection_new_for_address_sync(
                      address,
                      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                      nullptr, nullptr, &error)
                : nullptr;
    g_free(address);
    bool owned = false;
    if (connection) {
      GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
      static const GDBusInterfaceVTable vtable = {on_call, nullptr, nullptr, {}};
      // Registered before the name is requested, so a client that finds the name owned also finds
      // the object.
      g_dbus_connection_register_object(connection, "/org/freedesktop/Notifications", info->interfaces[0], &vtable,
                                        this, nullptr, nullptr);
      g_dbus_node_info_unref(info);
      GVariant* reply = g_dbus_connection_call_sync(
          connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
          g_variant_new("(su)", "org.freedesktop.Notifications", 4u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
          10000, nullptr, nullptr);
      if (reply) {
        guint code = 0;
        g_variant_get(reply, "(u)", &code);
        // Any other reply code, or no reply within the 10 s limit, leaves owned false.
        owned = code == 1;
        g_variant_unref(reply);
      }
    }
    if (error) g_error_free(error);
    {
      std::lock_guard lock(mutex);
      ready = owned;
      finished_start = true;
    }
    changed.notify_all();
    // Without the name the loop is not entered, and the thread goes straight on to close its
    // connection and end.
    if (owned) g_main_loop_run(loop);
    if (connection) {
      g_dbus_connection_close_sync(connection, nullptr, nullptr);
      g_object_unref(connection);
    }
    g_main_context_pop_thread_default(context);
  }
};

FakeNotificationServer::FakeNotificationServer(std::vector<std::string> capabilities) : impl_(std::make_unique<Impl>()) {
  impl_->capabilities = std::move(capabilities);
  // Context and loop are made before the thread starts, because the destructor uses them from
  // outside it even when the loop was not entered.
  impl_->context = g_main_context_new();
  impl_->loop = g_main_loop_new(impl_->context, FALSE);
  impl_->thread = std::thread([impl = impl_.get()] { impl->serve(); });
  std::unique_lock lock(impl_->mutex);
  // The predicate covers a notification sent before the wait began. After 30 s the constructor
  // returns regardless.
  impl_->changed.wait_for(lock, std::chrono::seconds(30), [this] { return impl_->finished_start; });
}

FakeNotificationServer::~FakeNotificationServer() {
  // Queued on the server's own context, so a quit asked before its loop runs is not lost.
  g_main_context_invoke(impl_->context, [](gpointer loop) -> gboolean {
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_REMOVE;
  }, impl_->loop);
  // The thread uses the loop and context until serve returns, so the join comes before the unrefs.
  impl_->thread.join();
  g_main_loop_unref(impl_->loop);
  g_main_context_unref(impl_->context);
}

bool FakeNotificationServer::ready() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->ready;
}

std::vector<ReceivedNotification> FakeNotificationServer::received() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->received;
}

}  // namespace korvane::testing
