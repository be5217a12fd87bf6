#pragma once
// The constant application configuration and the application context built from it once at
// start-up. Nothing here is read from a file or changes while the program runs.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "shell/asset_table.h"
#include "shell/capabilities.h"
#include "shell/shell.h"

namespace korvane {

// The command-line description that the configuration carries (the program parses its own
// command line; this is only its description).
struct CliArgumentSetting {
  std::string name;
  int index;
  bool takes_value;
  bool required;
  std::string description;
};

struct UpdaterSettings {
  std::vector<std::string> endpoints;  // with the {{target}}, {{arch}}, {{current_version}}, {{bundle_type}} placeholders
  std::string public_key;              // the Base64 text of a minisign public key file
};

// The product's web pages that the interface may open, compared as exact texts.
struct SiteSettings {
  std::string home;           // the site's root address
  std::string download;       // its download page
  std::string documentation;  // its documentation page
};

struct PackageSettings {
  std::vector<std::string> icons;
  std::vector<std::string> external_binaries;  // beside the main executable
  std::string linux_release;
  std::string minimum_macos_version;
  std::string minimum_ios_version;
};

struct AppConfiguration {
  std::string product_name;
  std::string main_binary_name;
  std::string version;
  std::string identifier;
  WindowRecord window;            // the window `main`; project windows copy it
  std::string dev_url;            // where a development build would load the interface from
  std::string built_interface;    // the interface folder that the build embeds
  std::string content_security_policy;
  PackageSettings package;
  std::string cli_description;
  std::vector<CliArgumentSetting> cli_arguments;
  UpdaterSettings updater;
  SiteSettings site;
};

// What the program reports about itself.
struct PackageInfo {
  std::string name;
  std::string version;
  std::string description;
  std::string authors;
  std::string package_name;
};

// The icon that every window shows: 32 by 32 RGBA pixels, 8 bits a channel.
struct WindowIcon {
  static constexpr int kSize = 32;
  std::array<std::uint8_t, kSize * kSize * 4> rgba;
};

// Everything the shell is built from.
struct AppContext {
  const AppConfiguration& config;
  const AssetTable& assets;
  const WindowCapabilities& capabilities;
  PackageInfo package;
  const WindowIcon& icon;
};

// The one configuration of the program.
const AppConfiguration& app_configuration();

// The application context over the given asset table. Every value is a constant: never fails.
AppContext generated_context(const AssetTable& assets);

}  // namespace korvane
