// Installing an update from the scripted HTTPS server: refusals before anything is fetched, the
// signature, archive and start checks that leave the installation byte for byte as it was, the
// swap, leftovers of interrupted installations, and the background loop.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <future>
#include <random>
#include <regex>

#include "commands/all_commands.h"
#include "lifecycle/lifecycle_state.h"
#include "platform/child_process.h"
#include "platform/folder_swap.h"
#include "platform/owned_fd.h"
#include "support/command_harness.h"
#include "support/crafted_archive.h"
#include "support/eventually.h"
#include "support/unprivileged.h"
#include "updater/previous_installation.h"
#include "updater/update_check.h"
#include "updater/update_install.h"
#include "updater/update_loop.h"
#include "updater/updater_fixture.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using testing::CommandHarness;

class UpdateInstall : public testing::UpdaterTest {
 protected:
  UpdateInstall() {
    updater_ = std::make_shared<Updater>(config());
    harness_.add_state(updater_);
    harness_.add_state(pending_);
  }
  // Whether the server is asked for `package` before the wait's limit.
  bool download_begins(const fs::path& package) {
    return testing::eventually([&] {
      for (const auto& request : server_.requests())
        if (request["path"] == "/files/" + package.filename().string()) return true;
      return false;
    });
  }
  // Installs `version` as the version D holds would once it had started and confirmed itself:
  // this process's earlier update is settled, and the update is offered to that version.
  Result<std::optional<std::string>> install_from_the_installed_version(const std::string& version) {
    updater_->release_update_lock();
    UpdaterConfig running = config();
    running.running_version = installed_version(install_).value_or("");
    Updater updater(running);
    PendingUpdate pending;
    const fs::path package = offer(version);
    pending.replace(AvailableUpdate{version, std::nullopt, server_.origin() + "/files/" + package.filename().string(),
                                    testing::minisign_sign(package, keys_, testing::release_comment(version))});
    return install_update(updater, pending);
  }
  // Offers `version` and leaves it pending in this process, as an earlier check found it; answers
  // the package.
  fs::path offer_pending(const std::string& version) {
    const fs::path package = offer(version);
    pending_->replace(AvailableUpdate{version, std::nullopt, server_.origin() + "/files/" + package.filename().string(),
                                      testing::minisign_sign(package, keys_, testing::release_comment(version))});
    return package;
  }
  int manifest_requests() {
    int count = 0;
    for (const auto& request : server_.requests()) count += request["path"] == manifest_path();
    return count;
  }

  std::shared_ptr<Updater> updater_;
  std::shared_ptr<PendingUpdate> pending_ = std::make_shared<PendingUpdate>();
  CommandHarness harness_{updater_commands()};
};

TEST_F(UpdateInstall, RefusesWhileWorkIsActive) {
  auto lifecycle = std::make_shared<LifecycleState>();
  lifecycle->put_run("/p", ActiveExecution{"run", "/p", std::nullopt, "run"});
  harness_.add_state(lifecycle);
  pending_->replace(AvailableUpdate{"2.1.0", std::nullopt, server_.origin() + "/files/x", "s"});
  EXPECT_EQ(harness_.call("update_install").error(),
            "há sessões ou execuções ativas; confirme o cancelamento antes de atualizar");
  EXPECT_TRUE(server_.requests().empty()) << server_.requests().dump();
  EXPECT_TRUE(pending_->take().has_value()) << "the pending update stays";
}

TEST_F(UpdateInstall, AnswersWhenThereIsNothingToInstall) {
  answer_manifest(204, "");
  EXPECT_EQ(harness_.call("update_install").error(), "nenhuma atualização disponível");
  EXPECT_EQ(manifest_requests(), 1) << "it checks first";
}

TEST_F(UpdateInstall, OneInstallationAtATime) {
  ASSERT_TRUE(updater_->begin_install());
  EXPECT_EQ(harness_.call("update_install").error(), "uma atualização já está sendo instalada");
  EXPECT_TRUE(server_.requests().empty());
  updater_->end_install();
}

TEST_F(UpdateInstall, RefusedPackagesLeaveTheInstallationAsItWas) {
  const auto other_keys = testing::make_minisign_keys(env_.root(), "other");
  const fs::path stray = env_.root() / "stray.bin";
  std::ofstream(stray) << "not the package";
  const std::string release = testing::release_comment("2.1.0");
  const std::string stray_signature = testing::minisign_sign(stray, keys_, release);
  const fs::path garbage = env_.root() / "garbage.tar.gz";
  std::ofstream(garbage) << "signed, but not an archive";
  const std::string garbage_signature = testing::minisign_sign(garbage, keys_, release);
  const std::string machine = release.substr(release.rfind(' ') + 1);
  const std::string other_machine = machine == "aarch64" ? "x86_64" : "aarch64";
  // The package of 2.1.0, genuinely signed with the release key under another trusted comment.
  const auto signed_as = [&](const std::string& comment) {
    const fs::path package = offer("2.1.0");
    offer("2.1.0", testing::minisign_sign(package, keys_, comment));
  };
  const std::string not_bound = "o pacote assinado é de outra versão ou de outra máquina";
  // The package of 2.1.0, signed as 2.1.0, changed by `reshape` and packed with `tar_options`.
  const auto reshaped = [&](const std::function<void(const fs::path&)>& reshape,
                            const std::vector<std::string>& tar_options = {}) {
    const fs::path folder = package_folder("2.1.0", "package-reshaped");
    reshape(folder);
    offer_folder("2.1.0", folder, tar_options);
  };
  const auto described_as = [&](const std::string& description) {
    reshaped([&](const fs::path& folder) { std::ofstream(folder / "korvane-install.json") << description; });
  };
  // What a chain of links in the package would lead the installed program to.
  std::ofstream(install_.parent_path() / "outside-program") << "#!/bin/sh\necho outside\n";

  struct Row {
    const char* name;
    std::function<void()> prepare;  // offers version 2.1.0 in some broken way
    std::string reason;             // the start of what follows "atualização 2.1.0 recusada: "
  };
  const std::vector<Row> rows = {
      {"bad signature", [&] { offer("2.1.0", stray_signature); }, "assinatura não confere com o pacote"},
      {"wrong key", [&] {
         const fs::path package = offer("2.1.0");
         offer("2.1.0", testing::minisign_sign(package, other_keys, release));
       }, "assinatura feita com outra chave"},
      {"altered trusted comment", [&] {
         const fs::path package = offer("2.1.0");
         std::string signature = testing::read_file_text(package.string() + ".minisig");
         signature.replace(signature.find(release), release.size(), testing::release_comment("2.1.1"));
         offer("2.1.0", signature);
       }, "comentário confiável da assinatura foi alterado"},
      {"version label swapped", [&] { signed_as(testing::release_comment("2.2.0")); }, not_bound},
      {"other architecture", [&] { signed_as("korvane 2.1.0 linux " + other_machine); }, not_bound},
      {"comment without a version", [&] { signed_as("korvane linux " + machine); }, not_bound},
      {"comment with more after the architecture", [&] { signed_as(release + " beta"); }, not_bound},
      {"the test comment of old", [&] { signed_as("korvane test"); }, not_bound},
      {"described as another version", [&] { described_as(R"({"version":"2.0.9"})"); }, not_bound},
      {"described without a version", [&] { described_as(R"({"target":"linux"})"); }, not_bound},
      {"links that lead out together", [&] {
         reshaped([](const fs::path& folder) {
           fs::remove(folder / "korvane");
           fs::create_symlink(".", folder / "e");
           fs::create_symlink("e/../outside-program", folder / "korvane");
         });
       }, "o pacote contém links"},
      {"without its core", [&] { reshaped([](const fs::path& folder) { fs::remove(folder / "korvane-core"); }); },
       "pacote sem korvane, korvane-core e korvane-install.json"},
      {"a sparse file past 1 GiB", [&] {
         reshaped([](const fs::path& folder) {
           std::ofstream(folder / "resources" / "filler");
           fs::resize_file(folder / "resources" / "filler", (1ull << 30) + 1);
         }, {"--sparse"});
       }, "o pacote se expande além de 1 GiB"},
      {"altered package", [&] {
         const fs::path package = offer("2.1.0");
         std::ofstream(package, std::ios::app) << "x";
       }, "assinatura não confere com o pacote"},
      {"corrupt archive", [&] {
         offer("2.1.0", garbage_signature);
         server_.route({{"path", "/files/korvane-2.1.0.tar.gz"}, {"bodyFile", garbage.string()}});
       }, "pacote ilegível"},
  };
  const auto before = testing::snapshot(install_);
  const auto beside = testing::names_in(install_.parent_path());
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    row.prepare();
    const std::string error = harness_.call("update_install").error();
    EXPECT_EQ(error.rfind("atualização 2.1.0 recusada: " + row.reason, 0), 0u) << error;
    EXPECT_EQ(testing::snapshot(install_), before);
    EXPECT_EQ(testing::names_in(install_.parent_path()), beside) << "nothing is left beside the installation";
  }
}

// A copy of a real program made to need a library no machine has, as a program built on a
// newer system needs one this machine lacks.
void write_program_needing_a_missing_library(const fs::path& file) {
  fs::copy_file("/bin/true", file, fs::copy_options::overwrite_existing);
  fs::permissions(file, fs::perms(0755));
  const CapturedRun patched = run_captured(
      ChildSpec{"patchelf", {"--add-needed", "libkorvane-missing.so.1", file.string()}}, std::chrono::seconds(60));
  ASSERT_TRUE(patched.status.success()) << patched.err;
}

// A program that says it is 2.1.0 and links a library of its package that lacks one of the
// symbols it calls, as a program built against a newer library does: it runs until the call.
void write_program_missing_a_symbol(const fs::path& file) {
  const fs::path sources = file.parent_path() / "sources";
  fs::create_directories(sources);
  std::ofstream(sources / "program.c") << "#include <stdio.h>\n"
                                          "void korvane_missing_symbol(void);\n"
                                          "int main(int argc, char** argv) {\n"
                                          "  puts(\"korvane 2.1.0\");\n"
                                          "  if (argc > 1) korvane_missing_symbol();\n"
                                          "  return 0;\n"
                                          "}\n";
  std::ofstream(sources / "with.c") << "void korvane_missing_symbol(void) {}\n";
  std::ofstream(sources / "without.c") << "void korvane_other_symbol(void) {}\n";
  const fs::path library = file.parent_path() / "libkorvane-stub.so";
  const auto compile = [](const std::vector<std::string>& args) {
    const CapturedRun compiled = run_captured(ChildSpec{"cc", args}, std::chrono::seconds(60));
    ASSERT_TRUE(compiled.status.success()) << compiled.err;
  };
  compile({"-shared", "-fPIC", "-o", library.string(), (sources / "with.c").string()});
  compile({"-o", file.string(), (sources / "program.c").string(), "-L" + file.parent_path().string(), "-lkorvane-stub",
           "-Wl,-rpath,$ORIGIN"});
  compile({"-shared", "-fPIC", "-o", library.string(), (sources / "without.c").string()});
  fs::remove_all(sources);
}

TEST_F(UpdateInstall, RefusesANewVersionWhoseProgramsDoNotStartHere) {
  struct Row {
    const char* name;
    const char* program;  // replaced in the package of 2.1.0
    std::function<void(const fs::path&)> write;
    std::string said;  // what follows "atualização 2.1.0 recusada: "; "*x": contains x
    std::chrono::milliseconds limit = std::chrono::seconds(60);
  };
  const auto script = [](const std::string& text) {
    return [text](const fs::path& file) { std::ofstream(file) << "#!/bin/sh\n" << text << "\n"; };
  };
  const std::string not_starting = "a nova versão não inicia neste sistema: ";
  const std::vector<Row> rows = {
      {"a program that needs a missing library", "korvane", write_program_needing_a_missing_library,
       "*/korvane: error while loading shared libraries: libkorvane-missing.so.1: cannot open shared object file"},
      {"a core that needs a missing library", "korvane-core", write_program_needing_a_missing_library,
       "*/korvane-core: error while loading shared libraries: libkorvane-missing.so.1"},
      {"a program that misses a symbol of a library that is present", "korvane", write_program_missing_a_symbol,
       "*: undefined symbol: korvane_missing_symbol"},
      {"a program that fails without a word", "korvane", script("exit 3"), not_starting + "korvane terminou com código 3"},
      {"a program that ends by a signal", "korvane", script("kill -SEGV $$"),
       not_starting + "korvane terminou pelo sinal 11 (SIGSEGV)"},
      {"a core that says why it fails", "korvane-core", script("echo >&2\necho '  core: sem memória  ' >&2\nexit 1"),
       not_starting + "core: sem memória"},
      {"a program that does not end", "korvane", script("exec sleep 60"), not_starting + "korvane não terminou em 300 ms",
       std::chrono::milliseconds(300)},
      {"a program of another format", "korvane", [](const fs::path& file) { std::ofstream(file) << "MZ not for this machine"; },
       not_starting + "korvane não pôde ser executado: Exec format error"},
      {"a program that ends at once without a word", "korvane", script("exit 0"), "o programa novo não disse sua versão"},
      {"a program that says it is another version", "korvane", script("echo korvane 2.0.0"),
       "o programa novo diz ser a versão 2.0.0"},
      {"a program that says something else", "korvane", script("echo 2.1.0"), "o programa novo diz ser a versão 2.1.0"},
  };
  const auto before = testing::snapshot(install_);
  const auto beside = testing::names_in(install_.parent_path());
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const fs::path folder = package_folder("2.1.0", "package-not-starting");
    row.write(folder / row.program);
    fs::permissions(folder / row.program, fs::perms(0755));
    offer_folder("2.1.0", folder);
    UpdaterConfig limited = config();
    limited.start_check_limit = row.limit;
    Updater updater(limited);

    auto installed = install_update(updater, *pending_);
    ASSERT_FALSE(installed);
    const std::string prefix = "atualização 2.1.0 recusada: ";
    ASSERT_EQ(installed.error().rfind(prefix, 0), 0u) << installed.error();
    const std::string said = installed.error().substr(prefix.size());
    if (row.said.front() == '*') EXPECT_NE(said.find(row.said.substr(1)), std::string::npos) << said;
    else EXPECT_EQ(said, row.said);
    EXPECT_EQ(testing::snapshot(install_), before);
    EXPECT_EQ(testing::names_in(install_.parent_path()), beside) << "the unpacked version is removed";
  }
}

// Folders that forbid their owner to write (0555) or to enter (0000), unpacked first in a
// package refused at a limit further on.
TEST_F(UpdateInstall, ARefusedPackageWithFoldersItsOwnerMayNotWriteLeavesNothing) {
  // Root may remove anything: only an ordinary user meets the folders' modes.
  if (testing::rerun_as_unprivileged_user()) return;
  struct Row {
    const char* name;
    unsigned mode;
    ExtractLimits limits;
    std::string reason;
  };
  const std::vector<Row> rows = {
      {"0555 at the size limit", 0555, {4, 100}, "o pacote se expande além de 4 bytes"},
      {"0000 at the size limit", 0000, {4, 100}, "o pacote se expande além de 4 bytes"},
      {"0555 at the entry limit", 0555, {1024, 4}, "o pacote tem mais de 4 entradas"},
      {"0000 at the entry limit", 0000, {1024, 4}, "o pacote tem mais de 4 entradas"},
  };
  const auto before = testing::snapshot(install_);
  const auto beside = testing::names_in(install_.parent_path());
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const fs::path package = env_.root() / "locked.tar.gz";
    testing::write_crafted_tar_gz(package, {
                                               {"locked", row.mode, true},
                                               {"locked/inner", row.mode, true},
                                               {"locked/inner/data", 0444, false, "data"},
                                               {"korvane", 0755, false, "#!/bin/sh\necho korvane 2.1.0\n"},
                                               {"korvane-core", 0755, false, "#!/bin/sh\n"},
                                               {"korvane-install.json", 0644, false, R"({"version":"2.1.0"})"},
                                           });
    offer_package("2.1.0", package, "");
    UpdaterConfig limited = config();
    limited.extract_limits = row.limits;
    Updater updater(limited);

    auto installed = install_update(updater, *pending_);
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error(), "atualização 2.1.0 recusada: " + row.reason);
    EXPECT_EQ(testing::snapshot(install_), before);
    EXPECT_EQ(testing::names_in(install_.parent_path()), beside) << "everything unpacked is removed";
  }
}

// A version kept beside the installation that holds such folders (as one installed by an
// updater that kept the package's folder modes does) is removed at the next update, and a
// package with them installs folders its owner can remove.
TEST_F(UpdateInstall, TheKeptPreviousVersionIsRemovedWhateverItsFoldersModes) {
  if (testing::rerun_as_unprivileged_user()) return;
  const fs::path previous = install_.parent_path() / ".Korvane.previous";
  fs::create_directories(previous / "read-only" / "inner");
  fs::create_directories(previous / "sealed" / "inner");
  std::ofstream(previous / "read-only" / "inner" / "file") << "r";
  std::ofstream(previous / "sealed" / "inner" / "file") << "s";
  fs::permissions(previous / "read-only" / "inner", fs::perms(0555));
  fs::permissions(previous / "read-only", fs::perms(0555));
  fs::permissions(previous / "sealed", fs::perms::none);
  ASSERT_TRUE(write_install_record(install_, InstallRecord{"1.9.0", "2.0.0"}));

  const fs::path package = env_.root() / "with-locked-folders.tar.gz";
  testing::write_crafted_tar_gz(package, {
                                             {"korvane", 0755, false, "#!/bin/sh\necho korvane 2.1.0\n"},
                                             {"korvane-core", 0755, false, "#!/bin/sh\n"},
                                             {"korvane-install.json", 0644, false, R"({"version":"2.1.0"})"},
                                             {"read-only", 0555, true},
                                             {"read-only/file", 0444, false, "r"},
                                             {"sealed", 0000, true},
                                             {"sealed/file", 0444, false, "s"},
                                         });
  offer_package("2.1.0", package, "");
  auto installed = install_update(*updater_, *pending_);
  ASSERT_TRUE(installed) << installed.error();
  EXPECT_EQ(fs::status(install_ / "read-only").permissions(), fs::perms(0755));
  EXPECT_EQ(fs::status(install_ / "sealed").permissions(), fs::perms(0700));
  EXPECT_EQ(testing::read_file_text(install_ / "sealed" / "file"), "s");

  // Two more updates: each removes the version kept beside, 2.1.0's folders the second time.
  for (const char* version : {"2.2.0", "2.3.0"}) {
    SCOPED_TRACE(version);
    auto next = install_from_the_installed_version(version);
    ASSERT_TRUE(next) << next.error();
  }
  EXPECT_EQ(testing::read_file_text(install_ / "korvane"), "#!/bin/sh\necho korvane 2.3.0\n");
  EXPECT_EQ(testing::read_file_text(previous / "korvane"), "#!/bin/sh\necho korvane 2.2.0\n");
}

// The mark the updater writes first into each of its temporary folders, as documented.
constexpr const char* kScratchMarkText = "Pasta temporária de uma atualização do Korvane\n";
void write_scratch_mark(const fs::path& folder, const std::string& text = kScratchMarkText) {
  fs::create_directories(folder);
  std::ofstream(folder / "korvane-update-scratch", std::ios::binary) << text;
}

// What an update killed during its download or unpacking left beside the installation goes at
// the next check: its marked temporary folders. Anything else stays, whatever its name: the
// user's folders, folders of the earlier unmarked layout, and names of the form without the mark.
TEST_F(UpdateInstall, TheNextCheckRemovesOnlyTheMarkedLeftoversOfAnInterruptedUpdate) {
  if (testing::rerun_as_unprivileged_user()) return;
  const fs::path parent = install_.parent_path();
  // The interrupted update left its lock file and two marked folders, one holding folders of
  // modes 0555 and 0000 unpacked from its package.
  std::ofstream(parent / ".Korvane.update-lock");
  write_scratch_mark(parent / ".Korvane-scratch-Ab12Cd");
  std::ofstream(parent / ".Korvane-scratch-Ab12Cd" / "package.tar.gz") << "partial download";
  fs::create_directories(parent / ".Korvane-scratch-Xy34Zw" / "new" / "locked");
  std::ofstream(parent / ".Korvane-scratch-Xy34Zw" / "new" / "locked" / "file") << "partial";
  fs::create_directories(parent / ".Korvane-scratch-Xy34Zw" / "new" / "sealed");
  write_scratch_mark(parent / ".Korvane-scratch-Xy34Zw");
  fs::permissions(parent / ".Korvane-scratch-Xy34Zw" / "new" / "locked", fs::perms(0555));
  fs::permissions(parent / ".Korvane-scratch-Xy34Zw" / "new" / "sealed", fs::perms::none);

  const auto folder_with_a_file = [](const fs::path& path) {
    fs::create_directories(path);
    std::ofstream(path / "notas.txt") << "the user's";
  };
  const auto marked = [](const fs::path& path) { write_scratch_mark(path); };
  write_scratch_mark(env_.root() / "elsewhere");
  struct Row {
    const char* name;  // beside the installation
    const char* what;
    std::function<void(const fs::path&)> make;
  };
  const std::vector<Row> kept = {
      {".Korvane-update-mynote", "a folder of the user's named like a download of old", folder_with_a_file},
      {".Korvane-new-backup", "a folder of the user's named like an unpacked version of old", folder_with_a_file},
      {".Korvane.previous.bak", "a copy of the user's of the kept version", folder_with_a_file},
      {".Korvane-update-Ab12Cd", "a download of the unmarked layout", [](const fs::path& path) { std::ofstream(path) << "partial"; }},
      {".Korvane-new-Qw56Er", "an unpacked version of the unmarked layout", folder_with_a_file},
      {".Korvane-scratch-Zx78Cv", "the name without the mark", folder_with_a_file},
      {".Korvane-scratch-Mn90Bv", "a mark with another text", [](const fs::path& path) { write_scratch_mark(path, "mine\n"); }},
      {".Korvane-scratch-Lk12Jh", "a mark that is a link to one", [&](const fs::path& path) {
         fs::create_directories(path);
         fs::create_symlink(env_.root() / "elsewhere" / "korvane-update-scratch", path / "korvane-update-scratch");
       }},
      {".Korvane-scratch-Po34Iu", "a file, not a folder", [](const fs::path& path) { std::ofstream(path) << kScratchMarkText; }},
      {".Korvane-scratch-Ab12C", "five characters after the form", marked},
      {".Korvane-scratch-Ab.2Cd", "a dot among the six", marked},
      {".Other-scratch-Ab12Cd", "another installation's name", marked},
      {"Korvane-scratch-Ab12Cd", "without the leading dot", marked},
  };
  for (const auto& row : kept) row.make(parent / row.name);
  const auto user_tree = testing::snapshot(parent / ".Korvane-update-mynote");
  auto beside = testing::names_in(parent);
  for (const char* gone : {".Korvane-scratch-Ab12Cd", ".Korvane-scratch-Xy34Zw"}) beside.erase(gone);
  answer_manifest(204, "");

  ASSERT_TRUE(harness_.call("update_check").ok());
  EXPECT_EQ(testing::names_in(parent), beside);
  for (const auto& row : kept) EXPECT_TRUE(fs::exists(fs::symlink_status(parent / row.name))) << row.what;
  EXPECT_EQ(testing::snapshot(parent / ".Korvane-update-mynote"), user_tree) << "the user's folder is whole";

  // Beside a folder that is not an installation the updater made, not even a marked folder goes.
  fs::remove(install_ / "korvane-install.json");
  write_scratch_mark(parent / ".Korvane-scratch-Rt56Yu");
  beside = testing::names_in(parent);
  ASSERT_TRUE(harness_.call("update_check").ok());
  EXPECT_EQ(testing::names_in(parent), beside);
}

// The names beside the installation that belong to an update's temporary folder.
std::vector<fs::path> update_scratch_beside(const fs::path& install) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(install.parent_path()))
    if (entry.path().filename().string().rfind("." + install.filename().string() + "-scratch-", 0) == 0)
      found.push_back(entry.path());
  return found;
}

TEST_F(UpdateInstall, ACheckDuringADownloadLeavesThatDownloadAlone) {
  const fs::path package = offer("2.1.0");
  server_.route({{"path", "/files/" + package.filename().string()}, {"bodyFile", package.string()}, {"stallMs", 60000}});
  const auto beside = testing::names_in(install_.parent_path());
  auto installing = std::async(std::launch::async, [&] { return install_update(*updater_, *pending_); });
  ASSERT_TRUE(download_begins(package)) << "the download has begun";
  ASSERT_EQ(update_scratch_beside(install_).size(), 1u);

  ASSERT_TRUE(check_for_update(*updater_, *std::make_shared<PendingUpdate>()));
  EXPECT_EQ(update_scratch_beside(install_).size(), 1u) << "the download in use stays";

  updater_->stop();
  ASSERT_EQ(installing.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_FALSE(installing.get());
  EXPECT_EQ(testing::names_in(install_.parent_path()), beside);
}

// Two processes on one installation, as two updaters whose locks are open file descriptions of
// their own: while the first checks that its new version's core starts, the second's check
// leaves the first's temporary folder alone and its update is refused, changing nothing; the
// first then installs.
TEST_F(UpdateInstall, AnotherProcessLeavesAnUpdateUnderWayAlone) {
  const fs::path started = env_.root() / "core-started";
  const fs::path go = env_.root() / "core-go";
  ASSERT_EQ(::mkfifo(go.c_str(), 0600), 0);
  const fs::path folder = package_folder("2.1.0", "package-slow-core");
  std::ofstream(folder / "korvane-core") << "#!/bin/sh\n: >'" << started.string() << "'\nread line <'" << go.string() << "'\n";
  offer_folder("2.1.0", folder);
  auto installing = std::async(std::launch::async, [&] { return install_update(*updater_, *pending_); });
  ASSERT_TRUE(testing::eventually([&] { return fs::exists(started); })) << "the new core has started";
  const auto during = testing::snapshot(install_.parent_path());

  Updater other(config());
  PendingUpdate other_pending;
  auto found = check_for_update(other, other_pending);
  ASSERT_TRUE(found && *found) << (found ? "no update" : found.error());
  EXPECT_EQ(testing::snapshot(install_.parent_path()), during) << "the check removed nothing";
  auto refused = install_update(other, other_pending);
  EXPECT_EQ(refused ? "installed" : refused.error(),
            "atualização 2.1.0 recusada: outra atualização desta instalação já está em andamento");
  EXPECT_EQ(testing::snapshot(install_.parent_path()), during) << "the refused update changed nothing";

  {
    // The core opens its end of the pipe after saying it started.
    int writer = -1;
    ASSERT_TRUE(testing::eventually([&] { return (writer = ::open(go.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0; }));
    const OwnedFd release{writer};
    ASSERT_EQ(::write(release.fd, "go\n", 3), 3);
  }
  ASSERT_EQ(installing.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  auto installed = installing.get();
  ASSERT_TRUE(installed) << installed.error();
  EXPECT_EQ(testing::read_file_text(install_ / "korvane"), "#!/bin/sh\necho korvane 2.1.0\n");
}

// The lock of an installed update stays with the process that installed it, which waits for
// the new version's word: no other process installs meanwhile.
TEST_F(UpdateInstall, TheInstallingProcessKeepsTheLockUntilItLetsGo) {
  offer("2.1.0");
  auto installed = install_update(*updater_, *pending_);
  ASSERT_TRUE(installed) << installed.error();
  auto held = updater_->release_update_lock();
  ASSERT_TRUE(held);
  auto other = UpdateLock::for_update(install_);
  EXPECT_EQ(other ? "locked" : other.error(), "outra atualização desta instalação já está em andamento");
  held.reset();
  EXPECT_TRUE(UpdateLock::for_update(install_)) << "free once let go of";
}

// Two processes on one installation: while the version one of them installed has not yet
// confirmed itself, the other neither offers that version again nor installs another over it,
// and the way back stays as it was.
TEST_F(UpdateInstall, AnotherProcessLeavesAnUnconfirmedUpdateAndItsWayBackAlone) {
  install("2.1.0");
  const auto after = testing::snapshot(install_.parent_path());
  {
    SCOPED_TRACE("nothing is offered: this process is not the installed version");
    offer("2.1.0");
    const std::string other_version = "este Korvane é a versão 2.0.0, mas " + install_.string() +
                                      " já tem a versão 2.1.0; abra o Korvane de novo para atualizar";
    auto found = check_for_update(*updater_, *pending_);
    EXPECT_EQ(found ? "checked" : found.error(), other_version);
    auto installed = install_update(*updater_, *pending_);
    EXPECT_EQ(installed ? "installed" : installed.error(), other_version);
  }
  {
    SCOPED_TRACE("another version is not installed over it");
    offer_pending("2.2.0");
    auto refused = install_update(*updater_, *pending_);
    EXPECT_EQ(refused ? "installed" : refused.error(),
              "atualização 2.2.0 recusada: a versão 2.1.0, instalada por outro processo do Korvane, ainda não confirmou que "
              "inicia");
  }
  EXPECT_EQ(testing::snapshot(install_.parent_path()), after);
}

// The uninstall script knows the updater's temporary folder by the mark the updater wrote in
// it, and the user's folders named like one stay.
TEST_F(UpdateInstall, TheUninstallRemovesTheTemporaryFolderAnUpdateMade) {
  const fs::path prefix = env_.root() / "prefix";
  const fs::path installation = prefix / "lib" / "korvane";
  fs::create_directories(installation.parent_path());
  fs::rename(install_, installation);
  for (const char* name : {".korvane-update-mynote", ".korvane-new-backup", ".korvane.previous.bak", ".korvane-scratch-minhas"}) {
    fs::create_directories(prefix / "lib" / name);
    std::ofstream(prefix / "lib" / name / "notas.txt") << "the user's";
  }
  const auto users = testing::names_in(prefix / "lib");
  UpdaterConfig there = config();
  there.install_dir = installation;
  Updater updater(there);
  const fs::path package = offer("2.1.0");
  server_.route({{"path", "/files/" + package.filename().string()}, {"bodyFile", package.string()}, {"stallMs", 60000}});
  auto installing = std::async(std::launch::async, [&] { return install_update(updater, *pending_); });
  ASSERT_TRUE(download_begins(package)) << "the download has begun in the temporary folder";
  ASSERT_EQ(update_scratch_beside(installation).size(), 2u) << "the update's and the user's";

  const CapturedRun uninstalled = run_captured(
      ChildSpec{(fs::path(KORVANE_SOURCE_DIR) / "packaging/linux/uninstall").string(), {prefix.string()}},
      std::chrono::seconds(60));
  EXPECT_TRUE(uninstalled.status.success()) << uninstalled.out << uninstalled.err;
  EXPECT_EQ(uninstalled.out, "Korvane removido de " + prefix.string() + "\n");
  auto left = users;
  left.erase("korvane");
  EXPECT_EQ(testing::names_in(prefix / "lib"), left) << "the installation, its lock and its temporary folder went";

  updater.stop();
  ASSERT_EQ(installing.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_FALSE(installing.get());
}

TEST_F(UpdateInstall, RefusesBeforeDownloadingWhereTheFolderCannotBeExchangedAtOnce) {
  UpdaterConfig without_exchange = config();
  std::vector<fs::path> probed;
  bool marked_when_probed = false;
  without_exchange.folders_exchangeable = [&](const fs::path& parent) -> Result<bool> {
    probed.push_back(parent);
    marked_when_probed = testing::read_file_text(parent / "korvane-update-scratch") == kScratchMarkText;
    return false;
  };
  Updater updater(without_exchange);
  offer("2.1.0");
  const auto before = testing::snapshot(install_);
  const auto beside = testing::names_in(install_.parent_path());
  auto installed = install_update(updater, *pending_);
  EXPECT_EQ(installed.error(),
            "atualização 2.1.0 recusada: a pasta da instalação não pode ser trocada de uma vez neste sistema de arquivos");
  // The trial is made inside the update's marked temporary folder: an update killed during it
  // leaves its trial folders where the next check and the uninstall remove them.
  ASSERT_EQ(probed.size(), 1u);
  EXPECT_EQ(probed[0].parent_path(), install_.parent_path());
  EXPECT_EQ(probed[0].filename().string().rfind(".Korvane-scratch-", 0), 0u) << probed[0];
  EXPECT_TRUE(marked_when_probed) << "the folder was marked before the trial";
  for (const auto& request : server_.requests()) EXPECT_NE(request["path"], "/files/korvane-2.1.0.tar.gz");
  EXPECT_EQ(testing::snapshot(install_), before);
  EXPECT_EQ(testing::names_in(install_.parent_path()), beside);
}

// A disk that fills while the package downloads: the answer says so, where, how much the update
// needs and how much is free, and the installation is as it was with nothing left beside it.
TEST_F(UpdateInstall, ADiskThatFillsDuringTheDownloadIsSaidToBeFull) {
  // A package of some megabytes: noise does not compress.
  const fs::path folder = package_folder("2.1.0", "package-large");
  {
    std::mt19937 noise(7);
    std::ofstream filler(folder / "resources" / "filler", std::ios::binary);
    for (int i = 0; i < 2500 * 1000 / 4; ++i) {
      const std::uint32_t word = noise();
      filler.write(reinterpret_cast<const char*>(&word), sizeof word);
    }
  }
  const fs::path package = offer_folder("2.1.0", folder);
  const std::string package_mb = std::to_string((fs::file_size(package) + 999999) / 1000000);
  ASSERT_GE(std::stoi(package_mb), 3) << "the package is large enough to tell its size from what was written";
  const std::string full = "atualização 2.1.0 recusada: disco cheio em " + install_.parent_path().string() + ": ";

  struct Row {
    const char* name;
    int error;                 // what a write past the disk's room fails with
    std::uint64_t room;        // bytes the disk takes before it fills
    bool length_announced;     // the server says the package's length
    std::string reason;        // what the answer starts with
  };
  const std::vector<Row> rows = {
      {"full disk", ENOSPC, 1000 * 1000, true, full + "o download da atualização precisa de " + package_mb + " MB; há "},
      {"quota used up", EDQUOT, 1000 * 1000, true, full + "o download da atualização precisa de " + package_mb + " MB; há "},
      {"full disk, length not announced", ENOSPC, 0, false,
       full + "o download da atualização precisa de pelo menos 1 MB; há "},
      {"another write failure", EIO, 1000 * 1000, true, "atualização 2.1.0 recusada: download falhou: não foi possível gravar o download"},
  };
  const auto before = testing::snapshot(install_);
  const auto beside = testing::names_in(install_.parent_path());
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Without a length the server sends the package's first bytes alone, chunked.
    nlohmann::json route = {{"path", "/files/" + package.filename().string()}, {"bodyFile", package.string()}};
    if (!row.length_announced) route["stallMs"] = 1;
    server_.route(route);
    UpdaterConfig filling = config();
    std::uint64_t taken = 0;
    int writes = 0;
    filling.write_download = [&](int fd, const char* data, std::size_t size) {
      ++writes;
      if (taken + size > row.room) return row.error;
      taken += size;
      return write_all(fd, data, size);
    };
    Updater updater(filling);
    const auto installed = install_update(updater, *pending_);
    ASSERT_FALSE(installed);
    const std::string& error = installed.error();
    EXPECT_EQ(error.rfind(row.reason, 0), 0u) << error;
    if (row.error != EIO) {
      // What is free is measured once the update's own files are gone: about what the disk has now.
      std::smatch free_text;
      const std::string tail = error.substr(std::min(error.size(), row.reason.size()));
      ASSERT_TRUE(std::regex_match(tail, free_text, std::regex(R"(([0-9]+) MB livres)"))) << error;
      struct statvfs space{};
      ASSERT_EQ(::statvfs(install_.parent_path().c_str(), &space), 0);
      const double free_mb = static_cast<double>(space.f_bavail) * space.f_frsize / 1e6;
      EXPECT_NEAR(std::stod(free_text[1].str()), free_mb, 500) << error;
    }
    EXPECT_GT(writes, 0) << "the download began";
    EXPECT_EQ(testing::snapshot(install_), before);
    EXPECT_EQ(testing::names_in(install_.parent_path()), beside) << "nothing is left beside the installation";
  }
}

TEST_F(UpdateInstall, RefusesAnInstallationItDidNotMake) {
  fs::remove(install_ / "korvane-install.json");
  offer("2.1.0");
  const std::string error = harness_.call("update_install").error();
  EXPECT_EQ(error.rfind("atualização 2.1.0 recusada: esta instalação não se atualiza sozinha", 0), 0u) << error;
  for (const auto& request : server_.requests()) EXPECT_NE(request["path"], "/files/korvane-2.1.0.tar.gz");
}

TEST_F(UpdateInstall, SwapsInTheNewVersionAndKeepsTheOldOneBesideIt) {
  struct Row {
    const char* name;
    std::string version;
    bool legacy;
  };
  const std::vector<Row> rows = {
      {"signed over the hash", "2.1.0", false},
      {"signed over the whole file", "2.2.0", true},
      {"an older version", "1.9.0", false},
  };
  const fs::path previous = install_.parent_path() / ".Korvane.previous";
  const fs::path record = install_.parent_path() / ".Korvane.previous.json";
  auto beside = testing::names_in(install_.parent_path());
  beside.insert({previous.filename().string(), record.filename().string()});
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const fs::path package = offer(row.version);
    if (row.legacy) offer(row.version, testing::minisign_sign(package, keys_, testing::release_comment(row.version), true));
    const auto old = testing::snapshot(install_);

    auto installed = install_update(*updater_, *pending_);
    ASSERT_TRUE(installed) << installed.error();
    EXPECT_EQ(*installed, std::optional<std::string>(row.version));
    // The restart would hold the lock until the new version's word; here nothing waits.
    updater_->release_update_lock();
    EXPECT_EQ(testing::read_file_text(install_ / "korvane"), "#!/bin/sh\necho korvane " + row.version + "\n");
    EXPECT_EQ(fs::status(install_ / "korvane").permissions() & fs::perms::all, fs::perms(0755));
    EXPECT_EQ(fs::status(install_ / "korvane-core").permissions() & fs::perms::all, fs::perms(0750));
    EXPECT_EQ(fs::status(install_ / "resources" / "notes.txt").permissions() & fs::perms::all, fs::perms(0600));
    EXPECT_EQ(testing::snapshot(previous), old) << "the version replaced stays beside, byte for byte";
    EXPECT_EQ(nlohmann::json::parse(testing::read_file_text(record)),
              (nlohmann::json{{"installedBy", "2.0.0"}, {"installed", row.version}}));
    EXPECT_EQ(testing::names_in(install_.parent_path()), beside) << "only the previous version and its record";
    // The new version does not confirm itself: the next row installs over 2.0.0 again.
    auto lock = UpdateLock::for_update(install_);
    ASSERT_TRUE(lock) << lock.error();
    auto restored = restore_previous_installation(install_, *lock);
    ASSERT_TRUE(restored) << restored.error();
    EXPECT_EQ(*restored, "2.0.0");
    EXPECT_EQ(testing::snapshot(install_), old);
    beside.insert(".Korvane.undone.json");
  }
}

// A signed package whose programs would run as whoever owns the installation, or that anyone
// could change once installed.
TEST_F(UpdateInstall, InstallsNoSpecialBitsAndNothingTheGroupOrOthersMayWrite) {
  const fs::path package = env_.root() / "with-open-modes.tar.gz";
  testing::write_crafted_tar_gz(package, {
                                             {"korvane", 04755, false, "#!/bin/sh\necho korvane 2.1.0\n"},
                                             {"korvane-core", 02777, false, "#!/bin/sh\n"},
                                             {"korvane-install.json", 0666, false, R"({"version":"2.1.0"})"},
                                             {"helper", 06755, false, "#!/bin/sh\n"},
                                             {"open", 0777, true},
                                             {"shared", 01777, true},
                                             {"shared/notes.txt", 0666, false, "notes"},
                                         });
  offer_package("2.1.0", package, "");
  auto installed = install_update(*updater_, *pending_);
  ASSERT_TRUE(installed) << installed.error();
  const struct {
    const char* path;
    fs::perms mode;
  } expected[] = {{"korvane", fs::perms(0755)}, {"korvane-core", fs::perms(0755)}, {"korvane-install.json", fs::perms(0644)},
                  {"helper", fs::perms(0755)},  {"open", fs::perms(0755)},         {"shared", fs::perms(0755)},
                  {"shared/notes.txt", fs::perms(0644)}};
  for (const auto& row : expected) EXPECT_EQ(fs::symlink_status(install_ / row.path).permissions(), row.mode) << row.path;
}

TEST_F(UpdateInstall, ARetryAfterAFailureChecksAgain) {
  offer("2.1.0", "not a signature");
  EXPECT_FALSE(harness_.call("update_install").ok());
  const int checks = manifest_requests();
  offer("2.1.0");
  auto installed = install_update(*updater_, *pending_);
  ASSERT_TRUE(installed) << installed.error();
  EXPECT_EQ(manifest_requests(), checks + 1);
}

// Settles this process's update as the new version's start would once its page has shown.
void confirm_update(const fs::path& install) {
  auto lock = UpdateLock::for_update(install);
  ASSERT_TRUE(lock) << lock.error();
  ASSERT_TRUE(discard_previous_installation(install, *lock));
}

// Two processes of one installation, both started as 2.0.0: one installs 2.1.0, which confirms
// itself. The other, still the 2.0.0 program, neither offers nor installs another version over
// 2.1.0: the version it would keep as the way back is not the one in the folder.
TEST_F(UpdateInstall, AProcessOfAnotherVersionThanTheFoldersNeitherOffersNorInstalls) {
  install("2.1.0");
  confirm_update(install_);
  const auto after = testing::snapshot(install_.parent_path());
  const std::string other_version =
      "este Korvane é a versão 2.0.0, mas " + install_.string() + " já tem a versão 2.1.0; abra o Korvane de novo para atualizar";
  offer("2.2.0");
  auto found = check_for_update(*updater_, *pending_);
  EXPECT_EQ(found ? "checked" : found.error(), other_version);
  EXPECT_FALSE(pending_->take()) << "nothing is pending";
  const fs::path package = offer_pending("2.2.0");
  auto refused = install_update(*updater_, *pending_);
  EXPECT_EQ(refused ? "installed" : refused.error(), "atualização 2.2.0 recusada: " + other_version);
  for (const auto& request : server_.requests()) EXPECT_NE(request["path"], "/files/" + package.filename().string());
  EXPECT_EQ(testing::snapshot(install_.parent_path()), after);

  // The 2.1.0 program installs over 2.1.0, and its record names 2.1.0 as the way back.
  auto installed = install_from_the_installed_version("2.2.0");
  ASSERT_TRUE(installed) << installed.error();
  const auto record = previous_installation(install_);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->installed_by, "2.1.0");
  EXPECT_EQ(installed_version(install_.parent_path() / ".Korvane.previous"), "2.1.0");
}

// An update killed (or a machine that went down) after its record was written and before the
// folders were exchanged: the folder still holds 2.0.0, the kept folder and its record 2.1.0. The
// next check, or the next update, removes that record with what it kept, and the update installs.
TEST_F(UpdateInstall, ARecordOfAnUpdateThatNeverSwappedIsClearedAndTheNextUpdateInstalls) {
  const fs::path parent = install_.parent_path();
  const auto leave_unswapped_update = [&] {
    const fs::path kept = package_folder("2.1.0", "unswapped");
    fs::rename(kept, parent / ".Korvane.previous");
    std::ofstream(parent / ".Korvane.previous.json") << R"({"installedBy":"2.0.0","installed":"2.1.0"})";
    std::ofstream(parent / ".Korvane.update-lock").close();
  };
  const auto beside = testing::names_in(parent);
  {
    SCOPED_TRACE("the next check");
    leave_unswapped_update();
    offer("2.1.0");
    auto found = check_for_update(*updater_, *pending_);
    ASSERT_TRUE(found) << found.error();
    EXPECT_TRUE(*found) << "2.1.0 is offered";
    EXPECT_EQ(testing::names_in(parent), beside) << "the record, the folder it kept and the lock went";
  }
  {
    SCOPED_TRACE("the next update");
    leave_unswapped_update();
    offer_pending("2.1.0");
    auto installed = install_update(*updater_, *pending_);
    ASSERT_TRUE(installed) << installed.error();
    EXPECT_EQ(*installed, std::optional<std::string>("2.1.0"));
    EXPECT_EQ(installed_version(install_), "2.1.0");
    EXPECT_EQ(installed_version(parent / ".Korvane.previous"), "2.0.0");
    const auto record = previous_installation(install_);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->installed_by, "2.0.0");
    EXPECT_EQ(record->installed, "2.1.0");
  }
}

// A version that was undone here, because it did not start, is not offered again; the next
// different version is.
TEST_F(UpdateInstall, AVersionUndoneHereIsNotOfferedAgain) {
  install("2.1.0");
  {
    auto lock = UpdateLock::for_update(install_);
    ASSERT_TRUE(lock) << lock.error();
    ASSERT_TRUE(restore_previous_installation(install_, *lock));
  }
  offer("2.1.0");
  auto again = check_for_update(*updater_, *pending_);
  ASSERT_TRUE(again) << again.error();
  EXPECT_FALSE(*again) << "2.1.0 did not start here";
  auto nothing = install_update(*updater_, *pending_);
  ASSERT_TRUE(nothing) << nothing.error();
  EXPECT_FALSE(*nothing);
  EXPECT_EQ(installed_version(install_), "2.0.0");

  offer("2.1.1");
  auto next = check_for_update(*updater_, *pending_);
  ASSERT_TRUE(next && *next) << (next ? "none" : next.error());
  EXPECT_EQ((*next)->version, "2.1.1");
}

TEST_F(UpdateInstall, RestartsAfterInstalling) {
  std::atomic<int> restarts{0};
  UpdaterConfig restarting = config();
  restarting.restart = [&] { ++restarts; };
  CommandHarness harness(updater_commands());
  harness.add_state(std::make_shared<Updater>(restarting));
  harness.add_state(std::make_shared<PendingUpdate>());
  offer("2.1.0");
  // The program ends instead of answering, so the call never gets its reply.
  EXPECT_THROW(harness.call("update_install"), std::future_error);
  EXPECT_EQ(restarts.load(), 1);
  EXPECT_EQ(testing::read_file_text(install_ / "korvane"), "#!/bin/sh\necho korvane 2.1.0\n");
}

TEST_F(UpdateInstall, TheLoopChecksAfterEachWaitUntilStopped) {
  UpdaterConfig quick = config();
  quick.first_wait = std::chrono::milliseconds(10);
  quick.period = std::chrono::milliseconds(50);
  auto updater = std::make_shared<Updater>(quick);
  auto pending = std::make_shared<PendingUpdate>();
  answer_manifest(200, nlohmann::json{{"version", "2.1.0"}, {"url", "https://x/p"}, {"signature", "s"}}.dump());
  start_update_check_loop(harness_.app(), updater, pending);
  EXPECT_TRUE(testing::eventually([&] { return harness_.events().size() >= 2; }));
  for (const auto& event : harness_.events()) {
    EXPECT_EQ(event.name, "update://available");
    EXPECT_EQ(event.payload, (nlohmann::json{{"available", true}, {"version", "2.1.0"}}));
  }
  updater->stop();
  auto idle = std::async(std::launch::async, [&] { harness_.app().runtime().wait_idle(); });
  EXPECT_EQ(idle.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "the loop ends when stopped";
}

// While the loop waits, a change of the installation's version (another process of it updated
// it, or undid an update) is told to every window, once, so that each checks its offer again.
TEST_F(UpdateInstall, TheLoopTellsEveryWindowWhenTheInstallationsVersionChanges) {
  UpdaterConfig watching = config();
  watching.first_wait = std::chrono::hours(1);
  watching.installation_poll = std::chrono::milliseconds(20);
  auto updater = std::make_shared<Updater>(watching);
  // The folder is replaced whole, as an update exchanges it.
  const auto install_version = [&](const std::string& version) {
    const fs::path next = package_folder(version, "next-" + version);
    ASSERT_TRUE(exchange_folders(next, install_));
  };
  start_update_check_loop(harness_.app(), updater, std::make_shared<PendingUpdate>());
  install_version("2.1.0");
  ASSERT_TRUE(testing::eventually([&] { return !harness_.events().empty(); }));
  updater->stop();
  auto idle = std::async(std::launch::async, [&] { harness_.app().runtime().wait_idle(); });
  ASSERT_EQ(idle.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "the loop ends when stopped";
  ASSERT_EQ(harness_.events().size(), 1u);
  EXPECT_EQ(harness_.events()[0].name, "update://installation");
  EXPECT_EQ(harness_.events()[0].payload, (nlohmann::json{{"version", "2.1.0"}}));
  EXPECT_EQ(manifest_requests(), 0) << "no check before the first wait has passed";
}

}  // namespace
}  // namespace korvane
