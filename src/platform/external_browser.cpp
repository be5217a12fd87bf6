/*
 * Checks that the address begins with a lowercase http or https scheme, then passes it to GIO's
 * default handler.
 */
#include "platform/external_browser.h"

#include <gio/gio.h>

namespace korvane {

bool open_in_browser(const std::string& address) {
  if (address.rfind("http://", 0) != 0 && address.rfind("https://", 0) != 0) return false;
  GError* error = nullptr;
  const bool opened = g_app_info_launch_default_for_uri(address.c_str(), nullptr, &error);
  if (error) g_error_free(error);
  return opened;
}

}  // namespace korvane
