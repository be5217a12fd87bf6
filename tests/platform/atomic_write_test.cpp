/*
 * Saves files through atomic_write_file and checks what is left on disk: content, mode, owner,
 * group, ACL, user attributes and stray temporary files. Some tests provoke a failure and expect
 * the old file untouched. The tests about other users come in pairs: an AtomicWrite test running
 * as root prepares the files and starts its AtomicWriteAsSaver partner as the saver, handing over
 * the folder in an environment variable. Without that variable the partner skips itself, and
 * without root the preparing test does.
 */
#include "platform/atomic_write.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/file_tree.h"
#include "support/temp_env.h"
#include "support/unprivileged.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

// Binary mode, so the bytes are compared as they are on disk.
std::string content_of(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Lists hidden files and folders too, so a leftover temporary file shows up under whatever name it
// has. The order of directory_iterator is unspecified, hence the sort.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Lowers the largest file this process may write for as long as it lives; a write beyond it
// fails with EFBIG instead of ending the process.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    // Must come before the limit is lowered: the default action of SIGXFSZ ends the process, and
    // only with the signal ignored does write return EFBIG.
    previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = saved_;
    // Only the soft limit changes. The hard limit keeps its saved value, so the destructor can
    // raise the soft one again without privileges.
    lowered.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    // Put back after the limit, so that no write meets the low limit with the old handler in
    // place.
    std::signal(SIGXFSZ, previous_handler_);
  }

 private:
  rlimit saved_{};
  void (*previous_handler_)(int) = nullptr;
};

TEST(AtomicWrite, TheTargetHoldsEitherItsOldOrItsWholeNewContent) {
  testing::TempEnv env;
  const fs::path folder = env.root() / "pasta";
  fs::create_directories(folder);
  const fs::path target = folder / "notas.txt";
  std::ofstream(target) << "antigo";
  ::chmod(target.c_str(), 0640);
  // The link target is relative, so it is resolved from the folder of the link and not from the
  // working directory.
  fs::create_symlink("notas.txt", folder / "atalho");

  {
    // The write breaks off in the middle: the old content stays and no temporary file is left.
    FileSizeLimit limit(4096);
    // 64 KiB is 65536 bytes against a limit of 4096, so the file can't be written whole. The block
    // ends the limit before the next save.
    const auto failed = atomic_write_file((folder / "atalho").string(), std::string(64 * 1024, 'x'));
    ASSERT_TRUE(failed.has_value());
  }
  EXPECT_EQ(content_of(target), "antigo");
  EXPECT_EQ(names_in(folder), (std::vector<std::string>{"atalho", "notas.txt"}));

  // Written through the link: the link stays a link, its file gets the content and keeps its mode.
  ASSERT_EQ(atomic_write_file((folder / "atalho").string(), "novo"), std::nullopt);
  EXPECT_TRUE(fs::is_symlink(folder / "atalho"));
  EXPECT_EQ(content_of(target), "novo");
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  // The mask removes the file type from st_mode and keeps the permission and special bits.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(names_in(folder), (std::vector<std::string>{"atalho", "notas.txt"}));

  // A folder in the file's place is refused and stays as it was.
  fs::create_directories(folder / "sub");
  EXPECT_TRUE(atomic_write_file((folder / "sub").string(), "x").has_value());
  EXPECT_TRUE(fs::is_directory(folder / "sub"));
}

// Sets the process umask for as long as it lives.
class Umask {
 public:
  // umask returns the mask it replaces, which is the one the destructor restores.
  explicit Umask(mode_t mask) : saved_(::umask(mask)) {}
  ~Umask() { ::umask(saved_); }

 private:
  mode_t saved_;
};

mode_t mode_of(const fs::path& file) {
  struct stat st {};
  // EXPECT rather than ASSERT, since ASSERT can't be used in a function that returns a value. If
  // stat fails, the zeroed struct makes the result 0.
  EXPECT_EQ(::stat(file.c_str(), &st), 0) << file;
  return st.st_mode & 07777;
}

TEST(AtomicWrite, TheNewContentIsNeverMoreOpenThanTheTargetBeforeItIsInPlace) {
  testing::TempEnv env;
  // Fixes the mode of the new file whatever the caller's umask is: 0666 without 022 gives 0644.
  Umask umask(022);
  struct Case {
    const char* title;
    std::optional<mode_t> target_mode;  // none: the file does not exist yet
    // The temporary file's mode when the hook runs. For an existing target it is 0600 in every
    // row, even where the target is 0644 or 0755; a new file has its final 0644 by then.
    mode_t while_written;
    mode_t after;
  } cases[] = {
      {"private key", 0600, 0600, 0600},
      {"file readable by others but not the group", 0604, 0600, 0604},
      {"group-readable file", 0640, 0600, 0640},
      {"ordinary file", 0644, 0600, 0644},
      {"executable script", 0755, 0600, 0755},
      {"new file", std::nullopt, 0644, 0644},
  };
  const fs::path folder = env.root() / "pasta";
  fs::create_directories(folder);
  for (const auto& c : cases) {
    // The title is also the file name, so titles must differ and contain no slash.
    const fs::path target = folder / (std::string(c.title) + ".txt");
    if (c.target_mode) {
      std::ofstream(target) << "antigo";
      ::chmod(target.c_str(), *c.target_mode);
    }
    std::optional<mode_t> seen;
    std::string seen_content;
    // The hook receives the path of the temporary file once the whole content is in it and before
    // it takes the target's place. This is the one moment at which the test can see its mode.
    const auto failed = atomic_write_file(target.string(), "SEGREDO=novo", [&](const std::string& temporary) {
      seen = mode_of(temporary);
      seen_content = content_of(temporary);
    });
    ASSERT_EQ(failed, std::nullopt) << c.title;
    // Guards the dereference below: `seen` stays empty if the hook isn't called.
    ASSERT_TRUE(seen.has_value()) << c.title << ": the hook never ran";
    EXPECT_EQ(*seen, c.while_written) << c.title;
    EXPECT_EQ(seen_content, "SEGREDO=novo") << c.title;
    EXPECT_EQ(mode_of(target), c.after) << c.title;
    EXPECT_EQ(content_of(target), "SEGREDO=novo") << c.title;
  }
  // Each case leaves exactly its own target, so any further name is a leftover.
  EXPECT_EQ(names_in(folder).size(), std::size(cases)) << "a temporary file was left behind";
}

// A saver (uid 1000, own group 100, member of group 2000) and the files it saves in a folder of
// its own; root makes the files, the saver writes them in a child process.
const testing::UserIds kSaver{1000, 100, {2000}};

struct OwnedFileCase {
  const char* title;
  const char* name;
  uid_t owner;
  gid_t group;
  mode_t mode;
  bool saved;  // false: refused, the file stays as it was
  // A save puts a new file in place, so its owner becomes the saver: 1001 turns into 1000 in the
  // first row. A refused file keeps its owner.
  uid_t owner_after;
};

// The third file has mode 0666, so the saver could write to it directly. It is refused because an
// unprivileged process can give a file only to a group it belongs to, and the saver is in 100 and
// 2000 but not in 2001.
const OwnedFileCase kOwnedFiles[] = {
    {"another user's file in a shared group", "compartilhado.txt", 1001, 2000, 0660, true, 1000},
    {"the saver's own file in the shared group", "proprio.txt", 1000, 2000, 0640, true, 1000},
    {"another user's file in a group the saver is not in", "alheio.txt", 1001, 2001, 0666, false, 1001},
};

TEST(AtomicWriteAsSaver, KeepsTheGroupOrRefusesTheSave) {
  const char* folder_text = std::getenv("KORVANE_TEST_OWNED_FILES");
  // In an ordinary run of all tests the variable is unset and this body has no files to work on.
  if (folder_text == nullptr) GTEST_SKIP() << "runs as the saver from AtomicWrite.KeepsTheGroupOfAnotherUsersFileOrRefusesTheSave";
  const fs::path folder = folder_text;
  for (const auto& c : kOwnedFiles) {
    const fs::path file = folder / c.name;
    const auto failed = atomic_write_file(file.string(), "novo");
    if (c.saved) {
      EXPECT_EQ(failed, std::nullopt) << c.title;
    } else {
      EXPECT_EQ(failed, "não é possível salvar " + file.string() + " mantendo o grupo do arquivo") << c.title;
    }
    EXPECT_EQ(content_of(file), c.saved ? "novo" : "antigo") << c.title;
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0) << c.title;
    EXPECT_EQ(st.st_uid, c.owner_after) << c.title;
    // The group must be the original one in both outcomes, kept by the save or left alone by the
    // refusal.
    EXPECT_EQ(st.st_gid, c.group) << c.title;
    EXPECT_EQ(st.st_mode & 07777, c.mode) << c.title;
  }
  EXPECT_EQ(names_in(folder).size(), std::size(kOwnedFiles)) << "a temporary file was left behind";
}

TEST(AtomicWrite, KeepsTheGroupOfAnotherUsersFileOrRefusesTheSave) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make files of other users";
  const fs::path root = testing::make_temp_dir("korvane-owned-");
  const fs::path folder = root / "pasta";
  fs::create_directories(folder);
  ::chmod(root.c_str(), 0755);
  // Ownership of the folder lets the saver create the temporary file and rename it over the
  // target, even over a file of another user.
  ASSERT_EQ(::chown(folder.c_str(), kSaver.uid, kSaver.gid), 0);
  for (const auto& c : kOwnedFiles) {
    const fs::path file = folder / c.name;
    std::ofstream(file) << "antigo";
    ASSERT_EQ(::chown(file.c_str(), c.owner, c.group), 0) << c.title;
    // Set explicitly, because the mode of a file made by ofstream depends on the umask.
    ASSERT_EQ(::chmod(file.c_str(), c.mode), 0) << c.title;
  }
  // The string is the suite and test name of the partner above and has to change with it.
  testing::run_as_user(kSaver, "AtomicWriteAsSaver.KeepsTheGroupOrRefusesTheSave",
                       {{"KORVANE_TEST_OWNED_FILES", folder.string()}});
  fs::remove_all(root);
}

// The file's access ACL and its `user.` attributes as the system's own tools print them.
std::string access_list_and_attributes(const fs::path& file) {
  // Quoted for the shell, so spaces in the path are fine but a single quote would end the quoting.
  const std::string quoted = "'" + file.string() + "'";
  // --omit-header leaves out the owner and group, so a save that changes the owner still compares
  // equal. --numeric prints ids instead of account names, which differ between machines.
  return testing::run_shell("getfacl --absolute-names --omit-header --numeric " + quoted + " && getfattr --absolute-names --dump -m '^user\\.' " + quoted);
}

// Why ACLs cannot be tested in `folder`, or nothing when its file system keeps them.
std::optional<std::string> no_acl_support(const fs::path& folder) {
  const fs::path probe = folder / ".sonda-acl";
  std::ofstream(probe) << "";
  // The echo puts the exit status of setfacl into the output, and 2>&1 adds its error text, which
  // then serves as the reason for skipping.
  const std::string answer = testing::run_shell("setfacl -m u:1000:r '" + probe.string() + "' 2>&1; echo \"rc=$?\"");
  // Removed before either return, as the tests later compare the exact names in this folder.
  fs::remove(probe);
  if (answer.find("rc=0") != std::string::npos) return std::nullopt;
  return "the file system of " + folder.string() + " keeps no ACLs: " + answer;
}

TEST(AtomicWrite, KeepsTheAccessListAndTheUserAttributesOfTheFile) {
  testing::TempEnv env;
  const fs::path folder = env.root() / "pasta";
  fs::create_directories(folder);
  if (auto reason = no_acl_support(folder)) GTEST_SKIP() << *reason;
  struct Case {
    const char* title;
    const char* name;
    std::string set_up;  // shell commands on the file, $f
  } cases[] = {
      {"an ACL that lets another user write and user attributes", "acl.txt",
       "setfacl -m u:1000:rw-,g:2000:r-- \"$f\" && setfattr -n user.origem -v editor \"$f\" && "
       "setfattr -n user.binario -v 0x00ff10 \"$f\" && setfattr -n user.vazio \"$f\""},
      {"a file without an ACL in a folder whose default ACL lets another user in", "padrao/sem-acl.txt",
       "setfacl -d -m u:1000:rwx \"$(dirname \"$f\")\""},
  };
  // The order of the rows matters: the second creates the folder "padrao" beside acl.txt, and
  // names_in lists folders too, so the first row must have been checked by then.
  for (const auto& c : cases) {
    const fs::path file = folder / c.name;
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "antigo";
    ::chmod(file.c_str(), 0640);
    // Runs after the file exists. In the second row the file therefore has no ACL of its own,
    // while a temporary file created afterwards in the same folder inherits the default one, which
    // the save must not pass on.
    testing::run_shell("f='" + file.string() + "' && " + c.set_up);
    const std::string before = access_list_and_attributes(file);
    ASSERT_EQ(atomic_write_file(file.string(), "novo"), std::nullopt) << c.title;
    EXPECT_EQ(content_of(file), "novo") << c.title;
    // Covers a value that begins with a zero byte (0x00ff10) and an attribute with no value, both
    // of which would be lost if values were handled as C strings or empty ones skipped.
    EXPECT_EQ(access_list_and_attributes(file), before) << c.title;
    EXPECT_EQ(names_in(file.parent_path()), std::vector<std::string>{file.filename().string()}) << c.title;
  }
}

// Files the saver may write in folders that let it neither create the temporary file nor put it
// in the file's place; root makes them, the saver tries to save them.
struct FolderCase {
  const char* title;
  const char* folder;
  mode_t folder_mode;  // the folder is root's
  uid_t owner;
  gid_t group;
  mode_t mode;
};

// In the first folder the saver has only the r-x of others and can't create a file. In the second
// it can create one, but the sticky bit lets only the owner of a file, the owner of the folder or
// root replace it, and notas.txt belongs to 1001.
const FolderCase kForbiddingFolders[] = {
    {"the saver's own file in a read-only folder", "somente-leitura", 0755, 1000, 100, 0644},
    {"a file of the saver's group in another user's sticky folder", "fixa", 01777, 1001, 2000, 0660},
};

TEST(AtomicWriteAsSaver, RefusesWhereTheFolderForbidsTheTemporaryFile) {
  const char* root_text = std::getenv("KORVANE_TEST_FORBIDDING_FOLDERS");
  if (root_text == nullptr) GTEST_SKIP() << "runs as the saver from AtomicWrite.RefusesWhereTheFolderForbidsTheTemporaryFile";
  for (const auto& c : kForbiddingFolders) {
    const fs::path folder = fs::path(root_text) / c.folder;
    const fs::path file = folder / "notas.txt";
    // Both folders give the same message, though one stops the creation and the other the
    // replacement.
    EXPECT_EQ(atomic_write_file(file.string(), "novo"),
              "não é possível salvar " + file.string() + ": a pasta " + folder.string() +
                  " não permite criar o arquivo temporário do salvamento")
        << c.title;
    EXPECT_EQ(content_of(file), "antigo") << c.title;
    // Matters above all for the sticky folder, where a temporary file can be created before the
    // save fails.
    EXPECT_EQ(names_in(folder), std::vector<std::string>{"notas.txt"}) << c.title << ": a temporary file was left behind";
  }
}

TEST(AtomicWrite, RefusesWhereTheFolderForbidsTheTemporaryFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make folders and files of other users";
  const fs::path root = testing::make_temp_dir("korvane-folders-");
  ::chmod(root.c_str(), 0755);
  for (const auto& c : kForbiddingFolders) {
    const fs::path folder = root / c.folder;
    fs::create_directories(folder);
    // An explicit chmod is needed: create_directories applies the umask and sets no sticky bit.
    ASSERT_EQ(::chmod(folder.c_str(), c.folder_mode), 0) << c.title;
    const fs::path file = folder / "notas.txt";
    std::ofstream(file) << "antigo";
    ASSERT_EQ(::chown(file.c_str(), c.owner, c.group), 0) << c.title;
    ASSERT_EQ(::chmod(file.c_str(), c.mode), 0) << c.title;
  }
  testing::run_as_user(kSaver, "AtomicWriteAsSaver.RefusesWhereTheFolderForbidsTheTemporaryFile",
                       {{"KORVANE_TEST_FORBIDDING_FOLDERS", root.string()}});
  fs::remove_all(root);
}

// In the saver's own folder: another user's file that an ACL lets the saver write, saved with
// its ACL and attribute; the saver's own write-only file, whose attribute it cannot read, refused.
TEST(AtomicWriteAsSaver, KeepsTheAccessListThatLetsItWriteOrRefusesTheSave) {
  const char* folder_text = std::getenv("KORVANE_TEST_ACL_FILES");
  if (folder_text == nullptr) GTEST_SKIP() << "runs as the saver from AtomicWrite.KeepsTheAccessListThatLetsTheSaverWrite";
  const fs::path folder = folder_text;
  // The file belongs to 1001 and group 2000. The saver is in that group, but its write permission
  // comes from the ACL entry for user 1000.
  EXPECT_EQ(atomic_write_file((folder / "liberado.txt").string(), "novo"), std::nullopt);
  EXPECT_EQ(content_of(folder / "liberado.txt"), "novo");
  const fs::path write_only = folder / "somente-escrita.txt";
  // Reading a `user.` attribute takes read permission on the file, which mode 0200 denies even to
  // its owner. The save is refused rather than dropping the attribute.
  EXPECT_EQ(atomic_write_file(write_only.string(), "novo"),
            "não é possível salvar " + write_only.string() + " mantendo os atributos estendidos do arquivo");
  EXPECT_EQ(names_in(folder), (std::vector<std::string>{"liberado.txt", "somente-escrita.txt"}));
}

TEST(AtomicWrite, KeepsTheAccessListThatLetsTheSaverWrite) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make files of other users";
  const fs::path root = testing::make_temp_dir("korvane-acl-");
  const fs::path folder = root / "pasta";
  fs::create_directories(folder);
  ::chmod(root.c_str(), 0755);
  if (auto reason = no_acl_support(folder)) {
    // GTEST_SKIP returns from the test, so the folder has to be removed first.
    fs::remove_all(root);
    GTEST_SKIP() << *reason;
  }
  ASSERT_EQ(::chown(folder.c_str(), kSaver.uid, kSaver.gid), 0);
  const fs::path granted = folder / "liberado.txt";
  std::ofstream(granted) << "antigo";
  ASSERT_EQ(::chown(granted.c_str(), 1001, 2000), 0);
  ASSERT_EQ(::chmod(granted.c_str(), 0640), 0);
  // Must follow the chmod: on a file with an ACL, chmod sets the mask from the group bits, and
  // 0640 would cut the entry u:1000:rw- down to reading.
  testing::run_shell("setfacl -m u:1000:rw- '" + granted.string() + "' && setfattr -n user.origem -v editor '" +
                     granted.string() + "'");
  const fs::path write_only = folder / "somente-escrita.txt";
  std::ofstream(write_only) << "antigo";
  ASSERT_EQ(::chown(write_only.c_str(), kSaver.uid, kSaver.gid), 0);
  testing::run_shell("setfattr -n user.origem -v editor '" + write_only.string() + "'");
  ASSERT_EQ(::chmod(write_only.c_str(), 0200), 0);
  // Both snapshots are taken as root, which can read the write-only file as well, and before the
  // saver runs.
  const std::string granted_before = access_list_and_attributes(granted);
  const std::string write_only_before = access_list_and_attributes(write_only);

  testing::run_as_user(kSaver, "AtomicWriteAsSaver.KeepsTheAccessListThatLetsItWriteOrRefusesTheSave",
                       {{"KORVANE_TEST_ACL_FILES", folder.string()}});
  // The granted file has been replaced by a new one, so equality here means the ACL and the
  // attribute were carried over to it.
  EXPECT_EQ(access_list_and_attributes(granted), granted_before);
  EXPECT_EQ(content_of(write_only), "antigo");
  EXPECT_EQ(access_list_and_attributes(write_only), write_only_before);
  fs::remove_all(root);
}

}  // namespace
}  // namespace korvane
