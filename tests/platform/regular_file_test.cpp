/*
 * Makes entries of many kinds in a temporary folder, then runs read_regular_file over them from a
 * table and compares status, bytes and error number. Setup comes first because the table refers to
 * the entries by name.
 */
#include "platform/regular_file.h"

#include <cerrno>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "support/temp_env.h"
#include "support/unprivileged.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using Status = RegularFileRead::Status;

TEST(RegularFile, OnlyARegularFileWithinTheLimitIsReadAndNothingElseBlocksOrThrows) {
  if (testing::rerun_as_unprivileged_user()) return;  // root reads a file whose mode forbids it
  testing::TempEnv env;
  const fs::path dir = env.root();
  std::ofstream(dir / "texto") << "conteúdo";
  std::ofstream(dir / "vazio");
  std::ofstream(dir / "grande") << std::string(100, 'x');
  std::ofstream(dir / "fechado") << "segredo";
  fs::permissions(dir / "fechado", fs::perms::none);
  fs::create_directory(dir / "pasta");
  // Opening a fifo for reading normally waits for a writer, and none ever comes here, so a
  // careless open would hang the test.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  fs::create_symlink("texto", dir / "atalho");
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = (dir / "soquete").string();
  // Strictly shorter, because the copy below adds no terminator and relies on a zero left over
  // from the initialisation.
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  socket_path.copy(address.sun_path, socket_path.size());
  // Binding is enough to create the socket file; nothing connects to it.
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  // The limit is inclusive: the 100 bytes of "grande" are read at 100 and refused at 99. `error`
  // stays 0 except for Status::Failed.
  const struct {
    const char* name;
    std::uint64_t limit;
    Status status;
    std::string bytes;
    int error;
  } cases[] = {
      {"texto", 1000, Status::Read, "conteúdo", 0},
      {"vazio", 1000, Status::Read, "", 0},
      {"atalho", 1000, Status::Read, "conteúdo", 0},
      {"grande", 100, Status::Read, std::string(100, 'x'), 0},
      {"grande", 99, Status::TooLarge, "", 0},
      {"pasta", 1000, Status::NotAFile, "", 0},
      {"fifo", 1000, Status::NotAFile, "", 0},
      {"soquete", 1000, Status::NotAFile, "", 0},
      {"/dev/zero", 1000, Status::NotAFile, "", 0},
      {"fechado", 1000, Status::Failed, "", EACCES},
      {"nada", 1000, Status::Failed, "", ENOENT},
  };
  for (const auto& c : cases) {
    // Names starting with '/' are used as they stand, for /dev/zero; the others are taken inside
    // the temporary folder.
    const std::string path = c.name[0] == '/' ? std::string(c.name) : (dir / c.name).string();
    const auto read = read_regular_file(path, c.limit);
    EXPECT_EQ(read.status, c.status) << c.name;
    EXPECT_EQ(read.bytes, c.bytes) << c.name;
    EXPECT_EQ(read.error, c.error) << c.name;
  }
  ::close(listener);
}

}  // namespace
}  // namespace korvane
