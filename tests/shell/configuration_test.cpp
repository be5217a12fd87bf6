/*
 * Holds the application's fixed settings to their exact values, so a changed window size,
 * identifier, version or content policy fails here until the expectation is changed with it. The
 * updater's settings are checked by shape instead: one https address with its placeholders, and a
 * public key that parses.
 */
#include <gtest/gtest.h>

#include "app/configuration.h"
#include "updater/package_signature.h"

namespace korvane {
namespace {

TEST(AppConfiguration, TheFirstWindowAndTheIdentityAreFixed) {
  // An empty table is enough, as the checks read only the configuration and the package data.
  const AppContext context = generated_context(AssetTable({}, {}));
  const AppConfiguration& config = context.config;
  EXPECT_EQ(config.window.label, "main");
  EXPECT_EQ(config.window.title, "Korvane");
  EXPECT_EQ(config.window.page, "index.html");
  EXPECT_EQ(std::pair(config.window.width, config.window.height), std::pair(1280, 800));
  EXPECT_EQ(std::pair(config.window.min_width, config.window.min_height), std::pair(960, 600));
  EXPECT_EQ(config.identifier, "com.korvane.app");
  EXPECT_EQ(context.package.version, "2.0.0");
  EXPECT_EQ(config.package.external_binaries, std::vector<std::string>{"binaries/korvane-core"});
  EXPECT_EQ(config.content_security_policy,
            "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' blob: data:; "
            "font-src 'self' data:; connect-src 'self'; worker-src 'self'; object-src 'none'; base-uri 'none'; "
            "form-action 'none'; frame-src 'none'");
}

TEST(AppConfiguration, TheUpdaterAddressEndsWithTargetArchitectureAndVersionAndCarriesThePackageType) {
  const auto& updater = app_configuration().updater;
  // Stops the test here if the list is empty, since the next line takes its first element.
  ASSERT_EQ(updater.endpoints.size(), 1u);
  const std::string& endpoint = updater.endpoints[0];
  // Searching backwards from position 0 can only match at the very start, so this is a prefix
  // test.
  EXPECT_EQ(endpoint.rfind("https://", 0), 0u);
  EXPECT_NE(endpoint.find("/harness/{{target}}/{{arch}}/{{current_version}}?bundle_type={{bundle_type}}"),
            std::string::npos);
  // Whatever key the build was given, the updater can read it.
  const auto key = parse_signing_key(updater.public_key);
  EXPECT_TRUE(key.ok()) << key.error();
}

}  // namespace
}  // namespace korvane
