#include "app/configuration.h"

#include <cmath>

// kKorvaneVersion: the version these programs are built as, a build setting (KORVANE_VERSION).
#include "korvane_version.h"
// kUpdaterPublicKey: the update-signing key pair's public half, a build setting; the private
// half signs release packages and never enters the repository.
#include "update_public_key.h"

namespace korvane {

namespace {

// What pages may load, the same for both hosts: only the program's own origin (the desktop
// host's `korvane://localhost`, the test host's loopback address), and every kind of load the
// interface never makes closed. Styles may be inline because the editor, the terminal and the
// diagrams inject their own; diagrams and attachment previews are shown as blob: images; the
// bundled fonts may be inlined as data: URLs.
constexpr const char* kContentSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' blob: data:; "
    "font-src 'self' data:; connect-src 'self'; worker-src 'self'; object-src 'none'; base-uri 'none'; "
    "form-action 'none'; frame-src 'none'";

AppConfiguration build_configuration() {
  AppConfiguration c;
  c.product_name = "Korvane";
  c.main_binary_name = "korvane";
  c.version = kKorvaneVersion;
  c.identifier = "com.korvane.app";
  c.window = WindowRecord{"main", "Korvane", "index.html", 1280, 800, 960, 600};
  c.dev_url = "http://localhost:1420/";
  c.built_interface = "../dist";
  c.content_security_policy = kContentSecurityPolicy;
  c.package = PackageSettings{
      {"icons/128x128@2x.png", "icons/128x128.png", "icons/32x32.png", "icons/icon.icns", "icons/icon.ico"},
      {"binaries/korvane-core"},
      "1",
      "10.13",
      "14.0"};
  c.cli_description = "korvane [pasta] — abre a pasta (ou a corrente) como projeto ativo";
  c.cli_arguments = {{"path", 1, true, false, "Pasta do projeto (padrão: diretório corrente)"}};
  c.updater = UpdaterSettings{
      {"https://updates.korvane.app/harness/{{target}}/{{arch}}/{{current_version}}?bundle_type={{bundle_type}}"},
      kUpdaterPublicKey};
  c.site = SiteSettings{"https://korvane.app/", "https://korvane.app/download", "https://korvane.app/documentacao"};
  return c;
}

// A round badge in the interface's accent colour with a lighter ring, on transparency.
WindowIcon build_icon() {
  WindowIcon icon{};
  const double centre = (WindowIcon::kSize - 1) / 2.0;
  for (int y = 0; y < WindowIcon::kSize; ++y) {
    for (int x = 0; x < WindowIcon::kSize; ++x) {
      const double distance = std::hypot(x - centre, y - centre);
      std::uint8_t* pixel = &icon.rgba[(y * WindowIcon::kSize + x) * 4];
      if (distance > 15.5) continue;
      const bool ring = distance > 12.5;
      pixel[0] = ring ? 0x9d : 0x4f;
      pixel[1] = ring ? 0xb4 : 0x6b;
      pixel[2] = ring ? 0xff : 0xed;
      pixel[3] = 0xff;
    }
  }
  return icon;
}

}  // namespace

const AppConfiguration& app_configuration() {
  static const AppConfiguration configuration = build_configuration();
  return configuration;
}

AppContext generated_context(const AssetTable& assets) {
  static const WindowIcon icon = build_icon();
  const AppConfiguration& config = app_configuration();
  return AppContext{
      config,
      assets,
      WindowCapabilities::korvane(),
      PackageInfo{config.product_name, config.version, "Korvane — app desktop que embrulha o vemra-harness",
                  "Korvane <korvane@korvane.app>", config.main_binary_name},
      icon,
  };
}

}  // namespace korvane
