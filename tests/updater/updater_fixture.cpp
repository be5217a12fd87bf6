/*
 * Prepares what an updater test needs on disk and on the fake server: a signing key, an old
 * installation, and packages offered through a manifest. Construction makes the key pair and the
 * 2.0.0 installation, and config() points an updater at both. offer() and offer_folder() build an
 * archive and hand it to offer_package(), which routes the archive together with a manifest naming
 * its address and signature. install() takes that chain through install_update. The files live
 * under env_.root(), and the minisign and tar programs must be runnable.
 */
#include "updater/updater_fixture.h"

#include <sys/stat.h>
#include <sys/utsname.h>

#include <fstream>

#include "platform/child_process.h"
#include "updater/update_check.h"
#include "updater/update_install.h"

namespace korvane::testing {
namespace {

namespace fs = std::filesystem;

// The assertion ends this helper alone: the test is marked failed with the tool's output, while
// the caller goes on to its next line.
void run_tool(const std::string& program, const std::vector<std::string>& args) {
  ChildSpec spec{program, args};
  const CapturedRun run = run_captured(spec, std::chrono::seconds(60));
  ASSERT_TRUE(run.status.success()) << program << ": " << run.out << run.err;
}

// The temporary stream closes at the end of its statement, so the content is on file before the
// mode changes. Setting the mode separately keeps the umask from altering it.
void write_file(const fs::path& file, const std::string& content, fs::perms mode) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << content;
  fs::permissions(file, mode);
}

}  // namespace

MinisignKeys make_minisign_keys(const fs::path& dir, const std::string& name) {
  MinisignKeys keys{dir / (name + ".key"), ""};
  const fs::path pub = dir / (name + ".pub");
  run_tool("minisign", {"-G", "-W", "-p", pub.string(), "-s", keys.secret.string()});
  std::ifstream in(pub);
  std::string comment;
  // The .pub file opens with a comment line, read here to get past it to the key.
  std::getline(in, comment);
  std::getline(in, keys.key_line);
  return keys;
}

std::string release_comment(const std::string& version) {
  // The machine name comes from the running kernel, so version 2.1.0 on x86_64 gives "korvane
  // 2.1.0 linux x86_64".
  struct utsname name{};
  ::uname(&name);
  return "korvane " + version + " linux " + name.machine;
}

std::string minisign_sign(const fs::path& file, const MinisignKeys& keys, const std::string& trusted_comment, bool legacy) {
  // The suffix is appended, not swapped for the extension: p.tar.gz is signed into
  // p.tar.gz.minisig.
  const fs::path sig = file.string() + ".minisig";
  std::vector<std::string> args = {"-S", "-s", keys.secret.string(), "-m", file.string(), "-x", sig.string(), "-t", trusted_comment};
  if (legacy) args.push_back("-l");
  run_tool("minisign", args);
  return read_file_text(sig);
}

std::map<std::string, std::string> snapshot(const fs::path& dir) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    // lstat gives a link's own mode, so replacing a file by a link to equal content changes the
    // snapshot. The number is decimal and includes the file type: a regular file with mode 0644
    // reads "33188:".
    struct stat st{};
    ::lstat(entry.path().c_str(), &st);
    const std::string mode = std::to_string(st.st_mode) + ":";
    tree[fs::relative(entry.path(), dir).string()] = entry.is_directory() ? mode + "/" : mode + read_file_text(entry.path());
  }
  return tree;
}

std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

UpdaterTest::UpdaterTest() {
  keys_ = make_minisign_keys(env_.root(), "release");
  install_ = env_.root() / "programs" / "Korvane";
  write_file(install_ / "korvane", "#!/bin/sh\necho old\n", fs::perms(0755));
  write_file(install_ / "korvane-core", "old core", fs::perms(0755));
  write_file(install_ / "korvane-install.json", "{\"version\":\"2.0.0\"}", fs::perms(0644));
}

UpdaterConfig UpdaterTest::config() const {
  UpdaterConfig config;
  config.endpoint = endpoint_for_base(server_.origin() + "/harness/");
  config.public_key = keys_.key_line;
  config.ca_file = server_.ca_file();
  config.install_dir = install_;
  // The same version stands in the constructor's korvane-install.json and at the end of
  // manifest_path(); the three have to change together.
  config.running_version = "2.0.0";
  config.check_limit = std::chrono::seconds(20);
  config.stall_limit = std::chrono::seconds(20);
  // Does nothing, so an updater that calls it leaves the test process running.
  config.restart = [] {};
  return config;
}

std::string UpdaterTest::manifest_path() const {
  struct utsname name{};
  ::uname(&name);
  return std::string("/harness/linux/") + name.machine + "/2.0.0";
}

void UpdaterTest::answer_manifest(int status, const std::string& body) {
  server_.route({{"path", manifest_path()}, {"status", status}, {"body", body}, {"contentType", "application/json"}});
}

fs::path UpdaterTest::package_folder(const std::string& version, const std::string& name) {
  const fs::path folder = env_.root() / name;
  // Clears what a test added to an earlier folder of this name, which would otherwise be packed
  // too.
  fs::remove_all(folder);
  write_file(folder / "korvane", "#!/bin/sh\necho korvane " + version + "\n", fs::perms(0755));
  write_file(folder / "korvane-core", "#!/bin/sh\necho core " + version + "\n", fs::perms(0750));
  write_file(folder / "korvane-install.json", "{\"version\":\"" + version + "\"}", fs::perms(0644));
  write_file(folder / "resources" / "notes.txt", "notes", fs::perms(0600));
  return folder;
}

fs::path UpdaterTest::offer(const std::string& version, const std::string& signature_override) {
  const fs::path package = env_.root() / ("korvane-" + version + ".tar.gz");
  // An existing archive keeps its bytes, but offer_package still runs, so the routes follow the
  // latest call.
  if (!fs::exists(package))
    run_tool("tar", {"-czf", package.string(), "-C", package_folder(version, "package-" + version).string(), "."});
  return offer_package(version, package, signature_override);
}

fs::path UpdaterTest::offer_folder(const std::string& version, const fs::path& folder,
                                   const std::vector<std::string>& tar_options) {
  // Named after the folder, not the version, so differently named folders of one version don't
  // overwrite each other's archive. A path ending in a slash would have an empty filename.
  const fs::path package = env_.root() / (folder.filename().string() + ".tar.gz");
  std::vector<std::string> args = tar_options;
  // The caller's options go first because the archive name must directly follow -czf. Packing "."
  // after -C stores members relative to the folder.
  args.insert(args.end(), {"-czf", package.string(), "-C", folder.string(), "."});
  run_tool("tar", args);
  return offer_package(version, package, "");
}

fs::path UpdaterTest::offer_package(const std::string& version, const fs::path& package,
                                    const std::string& signature_override) {
  // An empty override means "sign it", so an empty signature can't be offered this way.
  const std::string signature =
      signature_override.empty() ? minisign_sign(package, keys_, release_comment(version)) : signature_override;
  server_.route({{"path", "/files/" + package.filename().string()}, {"bodyFile", package.string()}});
  answer_manifest(200, nlohmann::json{{"version", version},
                                      {"notes", "novidades"},
                                      {"url", server_.origin() + "/files/" + package.filename().string()},
                                      {"signature", signature}}
                           .dump());
  return package;
}

void UpdaterTest::install(const std::string& version) {
  // Set-up, not the test: a version an earlier step undid is installed again all the same.
  fs::remove(install_.parent_path() / ("." + install_.filename().string() + ".undone.json"));
  offer(version);
  Updater updater(config());
  PendingUpdate pending;
  auto installed = install_update(updater, pending);
  ASSERT_TRUE(installed) << installed.error();
  // Success can carry an empty optional, so the installed version is compared as well.
  ASSERT_EQ(*installed, std::optional<std::string>(version));
}

}  // namespace korvane::testing
