// A WebDriver session on the desktop host: it drives the web view of the first window (`main`),
// which is already showing the interface, instead of a browsing context of its own.
#include "shell/desktop/desktop_host.h"

namespace korvane {

namespace {

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
  auto* host = static_cast<DesktopHost*>(data);
  const auto labels = host->window_labels();
  return labels.empty() ? nullptr : host->web_view(labels.front());
}

}  // namespace

void DesktopHost::on_automation_started(WebKitAutomationSession* session) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "korvane");
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), this);
}

WebKitWebView* DesktopHost::web_view(const std::string& label) const {
  Window* window = find(label);
  return window ? window->view : nullptr;
}

}  // namespace korvane
