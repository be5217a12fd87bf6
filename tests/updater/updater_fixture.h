#pragma once
// What the updater tests share: the scripted HTTPS server, minisign keys made for the test,
// packages built and signed by the test, and an updater pointed at them.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/fake_https_server.h"
#include "support/temp_env.h"
#include "updater/updater_state.h"

namespace korvane::testing {

// A minisign key pair made with `minisign -G -W` (no password).
struct MinisignKeys {
  std::filesystem::path secret;
  std::string key_line;  // the second line of the .pub file
};
MinisignKeys make_minisign_keys(const std::filesystem::path& dir, const std::string& name);

// The trusted comment a release package of `version` for this machine is signed with:
// "korvane <version> linux <uname -m>".
std::string release_comment(const std::string& version);

// Signs `file` with minisign under `trusted_comment`; answers the signature file's text.
std::string minisign_sign(const std::filesystem::path& file, const MinisignKeys& keys, const std::string& trusted_comment,
                          bool legacy = false);

// A file tree as {relative path: "mode:content"} (folders as "mode:/"), to compare folders byte
// for byte.
std::map<std::string, std::string> snapshot(const std::filesystem::path& dir);

// The names directly in a folder.
std::set<std::string> names_in(const std::filesystem::path& dir);

class UpdaterTest : public ::testing::Test {
 protected:
  UpdaterTest();

  // The updater over the fake server, with its base under "/harness".
  UpdaterConfig config() const;
  // Builds the new installation folder and packs it as .tar.gz (once per version: a later call
  // offers the same package file), signs it as the release of `version` and offers it as
  // `version` on the server; answers the package path.
  std::filesystem::path offer(const std::string& version, const std::string& signature_override = "");
  // Writes the new installation folder of `version` afresh (its programs, scripts that start and
  // end at once, the program's self-check naming `version`, a korvane-install.json that names it, a resource) as `name` under the test's root, for a test to change; answers it.
  std::filesystem::path package_folder(const std::string& version, const std::string& name);
  // Packs `folder` as .tar.gz (with `tar_options`), signs it as the release of `version` and
  // offers it as `version`; answers the package path.
  std::filesystem::path offer_folder(const std::string& version, const std::filesystem::path& folder,
                                     const std::vector<std::string>& tar_options = {});
  // Offers `version` and installs it over the installation folder with an updater of its own,
  // also when an earlier step undid that version there.
  void install(const std::string& version);
  // A manifest answer for the update endpoint.
  void answer_manifest(int status, const std::string& body);
  std::string manifest_path() const;
  // Signs `package` as the release of `version` (or takes `signature_override`) and offers it.
  std::filesystem::path offer_package(const std::string& version, const std::filesystem::path& package,
                                      const std::string& signature_override);

  TempEnv env_;
  FakeHttpsServer server_;
  MinisignKeys keys_;
  std::filesystem::path install_;  // D
};

}  // namespace korvane::testing
