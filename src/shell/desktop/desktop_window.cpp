// Building a desktop window: the GTK window, its web view with the page bridge, the navigation
// rules and the window's events.
#include <gio/gio.h>

#include "platform/external_browser.h"
#include "platform/gpu_presence.h"
#include "shell/app_handle.h"
#include "shell/desktop/clicks_after_keys.h"
#include "shell/desktop/desktop_host.h"
#include "shell/desktop/installed_icon.h"
#include "shell/inline_style_sheets.h"
#include "shell/page_calls.h"

namespace korvane {

namespace {

using Window = DesktopHost::Window;

bool is_app_address(const char* uri) {
  const std::string prefix = std::string(kAppOrigin) + "/";
  return uri != nullptr && std::string_view(uri).starts_with(prefix);
}

// Pages stay on the app origin; an http(s) link the user follows opens in their browser.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && is_app_address(uri)) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  if (uri != nullptr && webkit_navigation_action_is_user_gesture(action)) open_in_browser(uri);
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
  auto* window = static_cast<Window*>(data);
  return window->host->on_close_requested(*window) ? TRUE : FALSE;
}

void on_destroy(GtkWidget*, gpointer data) {
  auto* window = static_cast<Window*>(data);
  window->host->on_window_destroyed(*window);
}

gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer data) {
  auto* window = static_cast<Window*>(data);
  window->host->on_window_focused(*window);
  return FALSE;
}

gboolean on_page_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data) {
  auto* window = static_cast<Window*>(data);
  window->host->on_page_message(*window, message, reply);
  return TRUE;
}

// A drop is announced by "drag-drop" and its files arrive in the next "drag-data-received";
// the web view keeps handling the drop for the page as well.
gboolean on_drag_drop(GtkWidget*, GdkDragContext*, gint x, gint y, guint, gpointer data) {
  static_cast<Window*>(data)->drop_at = std::pair(x, y);
  return FALSE;
}

void on_drag_data_received(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData* selection, guint, guint,
                           gpointer data) {
  auto* window = static_cast<Window*>(data);
  if (!window->drop_at) return;
  const auto [x, y] = *window->drop_at;
  window->drop_at.reset();
  std::vector<std::string> paths;
  if (gchar** uris = gtk_selection_data_get_uris(selection)) {
    for (gchar** uri = uris; *uri != nullptr; ++uri) {
      if (gchar* path = g_filename_from_uri(*uri, nullptr, nullptr)) {
        paths.emplace_back(path);
        g_free(path);
      }
    }
    g_strfreev(uris);
  }
  if (paths.empty()) return;
  window->host->drop_files(window->label, std::move(paths), x, y);
}

// What the page finds before its own scripts run: the host's description and the receiver of
// event batches.
std::string host_script(const std::string& label) {
  std::string script = "window.__KORVANE_HOST__ = Object.freeze({kind: \"desktop\", label: " +
                       json_text(nlohmann::json(label)) + "});\n";
  script += event_batch_receiver();
  script += keys_seen_script();
  return script;
}

// The installed icon by its name, so the desktop's theme draws it its own way where it has one;
// else the program's own pixels.
void set_icon(GtkWindow* window, const DesktopOptions& options) {
  if (!options.icon_name.empty() && icon_installed(options.icon_name, icon_theme_folders())) {
    gtk_window_set_icon_name(window, options.icon_name.c_str());
    return;
  }
  if (options.icon_size <= 0 ||
      options.icon_rgba.size() != static_cast<std::size_t>(options.icon_size * options.icon_size * 4))
    return;
  GdkPixbuf* icon = gdk_pixbuf_new_from_data(options.icon_rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, options.icon_size,
                                             options.icon_size, options.icon_size * 4, nullptr, nullptr);
  gtk_window_set_icon(window, icon);
  g_object_unref(icon);
}

}  // namespace

std::optional<std::string> DesktopHost::build_window(const WindowRecord& record) {
  if (find(record.label)) return "a window with label `" + record.label + "` already exists";
  auto slot = std::make_unique<Window>();
  Window* window = slot.get();
  window->host = this;
  window->label = record.label;

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "korvane", nullptr);
  g_signal_connect(content, "script-message-with-reply-received::korvane", G_CALLBACK(korvane::on_page_message), window);
  const std::string page_start = host_script(record.label);
  WebKitUserScript* script =
      webkit_user_script_new(page_start.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);

  WebKitSettings* settings = webkit_settings_new();
  // No inspector is ever opened on the page: it would run any script with the page's bridge.
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  // Without a GPU, accelerated compositing draws the page's layers with OpenGL run on the CPU: it
  // costs the page's process some 100 MiB and a slower start, and draws no smoother than painting
  // the page directly, which the page is then left to do.
  if (!has_gpu_render_node())
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  window->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "settings", settings,
                                              "user-content-manager", content, "default-content-security-policy",
                                              options_.content_security_policy.c_str(), "is-controlled-by-automation",
                                              options_.allow_automation ? TRUE : FALSE, nullptr));
  g_object_unref(settings);
  g_object_unref(content);
  g_signal_connect(window->view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(window->view, "drag-drop", G_CALLBACK(on_drag_drop), window);
  g_signal_connect(window->view, "drag-data-received", G_CALLBACK(on_drag_data_received), window);
  hold_clicks_behind_keys(window->view);
  // The page's load starts the web process, whose start is the longest part of opening a window:
  // it starts before the window around the view is made, so the two overlap.
  load_page(window->view, record.page);

  window->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* gtk_window = GTK_WINDOW(window->window);
  gtk_window_set_title(gtk_window, record.title.c_str());
  gtk_window_set_default_size(gtk_window, record.width, record.height);
  GdkGeometry limits{};
  limits.min_width = record.min_width;
  limits.min_height = record.min_height;
  gtk_window_set_geometry_hints(gtk_window, nullptr, &limits, GDK_HINT_MIN_SIZE);
  set_icon(gtk_window, options_);
  gtk_container_add(GTK_CONTAINER(window->window), GTK_WIDGET(window->view));
  g_signal_connect(window->window, "delete-event", G_CALLBACK(on_delete_event), window);
  g_signal_connect(window->window, "destroy", G_CALLBACK(on_destroy), window);
  g_signal_connect(window->window, "focus-in-event", G_CALLBACK(on_focus_in), window);

  windows_.push_back(std::move(slot));
  if (!capabilities_.check_shell_operation(shell_op::event_listen, record.label, true)) events_.open(record.label);
  gtk_widget_show_all(window->window);
  return std::nullopt;
}

// The page's document goes to the view with the view's first instruction, under its address on
// the app origin, with its style sheet written into it: the page need not first ask the main
// thread for either before it can ask for its script, which the scheme serves. A reload asks the
// scheme for the page as it stands in the table. A page the table lacks is asked for through the
// scheme, which answers the error.
void DesktopHost::load_page(WebKitWebView* view, const std::string& page) {
  const std::string address = std::string(kAppOrigin) + "/" + page;
  if (auto document = asset_contents("/" + page)) {
    const std::string styled =
        inline_style_sheets(std::move(*document), [this](const std::string& path) { return asset_contents(path); });
    webkit_web_view_load_html(view, styled.c_str(), address.c_str());
  } else
    webkit_web_view_load_uri(view, address.c_str());
}

void DesktopHost::drop_files(const std::string& label, std::vector<std::string> paths, int x, int y) {
  Window* window = find(label);
  if (!window || capabilities_.check_shell_operation(shell_op::event_listen, label, true)) return;
  // The event speaks physical pixels, which the page divides by its device pixel ratio.
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window->view));
  nlohmann::json payload{{"paths", paths}, {"position", {{"x", x * scale}, {"y", y * scale}}}};
  emit(EventTarget::window(label), "shell://drag-drop", json_text(payload));
}

}  // namespace korvane
