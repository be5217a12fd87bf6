/*
 * Tests opening and saving files for the editor, from the text codec up to the file_read and
 * file_write commands. Decoding splits bytes into text with LF endings plus the line ending, final
 * newline and encoding needed to rebuild them, and encoding puts them back. The tests hold the two
 * to being exact inverses for text, while bytes that don't decode are marked Binary and can't be
 * saved. FileTree supplies a temporary folder, so the source tree is copied and never written.
 */
#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "files/file_content.h"
#include "files/text_codec.h"
#include "files/watchers.h"
#include "support/command_harness.h"
#include "support/file_tree.h"

namespace korvane {
namespace {

using testing::FileTree;

struct DecodeRow {
  const char* title;
  // A std::string with its length, since some rows contain zero bytes that would end a C string.
  std::string bytes;
  std::string text;
  LineEnding eol;
  // True when the last line ending was taken off text, so that encoding must add it again.
  bool final_newline;
  TextEncoding encoding;
};

TEST(TextCodec, DecodesEveryFormAndWritesItBackByteForByte) {
  // Crlf is chosen only when each LF has a CR before it; one bare LF makes the file Lf and leaves
  // the CRs in the text. One final ending is removed, so `a\n\n` gives `a\n`. Binary rows keep
  // their endings in the text and report no final newline. In the UTF-16 row the two invalid bytes
  // become three-byte replacement characters, which makes 2 * 3 + 4 = 10 bytes.
  const DecodeRow rows[] = {
      {"empty", "", "", LineEnding::Lf, false, TextEncoding::Utf8},
      {"one LF", "\n", "", LineEnding::Lf, true, TextEncoding::Utf8},
      {"all CRLF", "a\r\nb\r\n", "a\nb", LineEnding::Crlf, true, TextEncoding::Utf8},
      {"CRLF without final", "a\r\nb", "a\nb", LineEnding::Crlf, false, TextEncoding::Utf8},
      {"mixed keeps CRs", "a\r\nb\nc", "a\r\nb\nc", LineEnding::Lf, false, TextEncoding::Utf8},
      {"CR only", "a\rb\r", "a\rb\r", LineEnding::Lf, false, TextEncoding::Utf8},
      {"two final LFs", "a\n\n", "a\n", LineEnding::Lf, true, TextEncoding::Utf8},
      {"CR before CRLF", "a\r\r\n", "a\r", LineEnding::Crlf, true, TextEncoding::Utf8},
      {"BOM", "\xEF\xBB\xBFol\xC3\xA1\n", "ol\xC3\xA1", LineEnding::Lf, true, TextEncoding::Utf8Bom},
      {"BOM only", "\xEF\xBB\xBF", "", LineEnding::Lf, false, TextEncoding::Utf8Bom},
      {"zero byte", std::string("a\0b\n", 4), std::string("a\0b\n", 4), LineEnding::Lf, false, TextEncoding::Binary},
      {"UTF-16", std::string("\xFF\xFEh\0i\0", 6), std::string("\xEF\xBF\xBD\xEF\xBF\xBDh\0i\0", 10), LineEnding::Lf,
       false, TextEncoding::Binary},
      {"invalid UTF-8 with BOM", "\xEF\xBB\xBF\xC3(\r\n", "\xEF\xBF\xBD(\r\n", LineEnding::Lf, false, TextEncoding::Binary},
  };
  for (const auto& row : rows) {
    const auto d = decode_text(row.bytes);
    EXPECT_EQ(d.text, row.text) << row.title;
    EXPECT_EQ(d.eol, row.eol) << row.title;
    EXPECT_EQ(d.final_newline, row.final_newline) << row.title;
    EXPECT_EQ(d.encoding, row.encoding) << row.title;
    // Binary rows are left out because a replacement character no longer tells which byte it stood
    // for.
    if (d.encoding != TextEncoding::Binary) {
      EXPECT_EQ(encode_text(d.text, d.encoding, d.eol, d.final_newline), row.bytes) << row.title;
    }
  }
  // Encoding puts a CR before each LF without looking at what precedes it. A CR already in the
  // text is content, so `\r\n` becomes `\r\r\n`, which decodes back to the same text.
  EXPECT_EQ(encode_text("a\r\nb", TextEncoding::Utf8, LineEnding::Crlf, false), "a\r\r\nb");
}

// Every file of the source tree and a set of odd forms, read and saved unchanged, keeps its bytes.
TEST(FileContent, ReadThenWriteUnchangedKeepsEveryTextFileByteIdentical) {
  FileTree tree;
  // The three largest files lie one byte below, at and one byte above 1 MiB.
  std::vector<std::string> corpus = {
      tree.file("crlf.txt", "one\r\ntwo\r\n"), tree.file("mixed.txt", "a\r\nb\nc\r"),
      tree.file("bom.txt", "\xEF\xBB\xBFx\r\ny"),  tree.file("cr.txt", "a\rb\rc"),
      tree.file("nl.txt", "\n\n\n"),                tree.file("empty.txt", ""),
      tree.file("mib-minus.txt", std::string(1024 * 1024 - 1, 'a')),
      tree.file("mib.txt", std::string(1024 * 1024, '\n')),
      tree.file("mib-plus.txt", std::string(1024 * 1024 + 1, 'z')),
  };
  for (const auto& entry : std::filesystem::recursive_directory_iterator(KORVANE_SOURCE_DIR "/src")) {
    if (!entry.is_regular_file()) continue;
    // The path below src is kept, so files with the same name in different folders don't overwrite
    // each other in the copy.
    const std::string relative = "src/" + std::filesystem::relative(entry.path(), KORVANE_SOURCE_DIR "/src").string();
    std::ifstream in(entry.path(), std::ios::binary);
    corpus.push_back(tree.file(relative, std::string(std::istreambuf_iterator<char>(in), {})));
  }
  // Guards against a wrong source path: the odd forms above are 9 files, so more than 41 must have
  // come from src.
  ASSERT_GT(corpus.size(), 50u);
  for (const auto& path : corpus) {
    // tree.read() takes a name below the root, so the root and the slash after it are cut off.
    const std::string before = tree.read(path.substr(tree.root().size() + 1));
    auto content = read_file_content(path);
    ASSERT_TRUE(content) << content.error();
    // Saving as Binary is refused, so such a file has no round trip to check.
    if (content->decoded.encoding == TextEncoding::Binary) continue;
    const auto& d = content->decoded;
    auto written = write_file_content(path, d.text, {d.encoding, d.eol, d.final_newline});
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(tree.read(path.substr(tree.root().size() + 1)), before) << path;
  }
}

TEST(FileContent, ReadRefusesWhatIsNotAnEditableFile) {
  FileTree tree;
  tree.folder("dir");
  const std::string big = tree.file("big.bin");
  // truncate() extends the file to one byte over the limit without writing the data.
  ASSERT_EQ(::truncate(big.c_str(), static_cast<off_t>(kMaxEditableFileBytes) + 1), 0);
  // Opening a FIFO for reading normally blocks until a writer appears, and none does here, so the
  // read has to refuse it without waiting.
  ASSERT_EQ(::mkfifo(tree.path("fifo").c_str(), 0600), 0);
  EXPECT_EQ(read_file_content(tree.path("dir")).error(), "`" + tree.path("dir") + "` não é um arquivo");
  EXPECT_EQ(read_file_content(tree.path("fifo")).error(), "`" + tree.path("fifo") + "` não é um arquivo");
  EXPECT_EQ(read_file_content(tree.path("none")).error(),
            "não foi possível ler `" + tree.path("none") + "`: No such file or directory");
  EXPECT_EQ(read_file_content(big).error(), "`" + big + "` é grande demais para abrir no editor (mais de 64 MiB)");
}

TEST(FileContent, ReadOnlyFilesAndBinaryFilesOpenReadOnly) {
  FileTree tree;
  const std::string locked = tree.file("locked.txt", "x\n");
  ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
  auto content = read_file_content(locked);
  EXPECT_TRUE(content->readonly);
  // The file is read-only because of its mode alone; its content still decodes as ordinary text.
  EXPECT_EQ(content->decoded.encoding, TextEncoding::Utf8);
  // The length is given because the literal would otherwise convert to an empty string. A single
  // zero byte makes the content Binary, which is read-only even though the file's mode allows
  // writing.
  EXPECT_TRUE(read_file_content(tree.file("b.bin", std::string("\0", 1)))->readonly);
  EXPECT_FALSE(read_file_content(tree.file("w.txt", "w"))->readonly);
  EXPECT_EQ(write_file_content(tree.path("b.bin"), "x", {TextEncoding::Binary, LineEnding::Lf, false}).error(),
            "`" + tree.path("b.bin") + "` é binário e abriu somente leitura");
  EXPECT_EQ(tree.read("b.bin"), std::string("\0", 1));
}

TEST(FileContent, WriteCreatesReplacesThroughLinksAndKeepsTheMode) {
  FileTree tree;
  const std::string fresh = tree.path("new.txt");
  auto mtime = write_file_content(fresh, "hi", {TextEncoding::Utf8, LineEnding::Crlf, true});
  ASSERT_TRUE(mtime) << mtime.error();
  EXPECT_EQ(tree.read("new.txt"), "hi\r\n");
  struct stat st {};
  ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
  // The returned time is in whole milliseconds, with the nanoseconds cut off rather than rounded.
  EXPECT_EQ(*mtime, st.st_mtim.tv_sec * 1000 + st.st_mtim.tv_nsec / 1000000);

  const std::string target = tree.file("target.sh", "old");
  // An unusual mode, so that a file created anew with default permissions would not pass the check
  // below.
  ASSERT_EQ(::chmod(target.c_str(), 0751), 0);
  const std::string link = tree.link("link.sh", "target.sh");
  ASSERT_TRUE(write_file_content(link, "new", {TextEncoding::Utf8, LineEnding::Lf, false}));
  // Saving through a link must change the file it points to; putting a new file at the link's own
  // path would turn the link into a regular file.
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(tree.read("target.sh"), "new");
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also holds.
  EXPECT_EQ(st.st_mode & 07777, 0751u);
  // The three entries are new.txt, target.sh and link.sh.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tree.root()), {}), 3) << "no temporary file is left";

  // A missing parent folder is an error; saving does not create it.
  const std::string error = write_file_content(tree.path("missing/x.txt"), "x", {}).error();
  EXPECT_EQ(error, "não foi possível gravar `" + tree.path("missing/x.txt") + "`: No such file or directory");
}

TEST(FileContent, CommandsDecodeTheWriteOptions) {
  FileTree tree;
  testing::CommandHarness harness;
  harness.add_state(std::make_shared<Watchers>(std::nullopt, [](const FsEvent&) {}));
  // The literal is split because a hex escape takes in all hex digits that follow, and the `a`
  // would become part of `\xBF`.
  const std::string path = tree.file("a.txt", "\xEF\xBB\xBF" "a\r\nb\r\n");
  auto read = harness.call("file_read", {{"path", path}});
  ASSERT_TRUE(read.ok()) << read.data;
  EXPECT_EQ(read.json()["text"], "a\nb");
  EXPECT_EQ(read.json()["encoding"], "utf8-bom");
  EXPECT_EQ(read.json()["eol"], "crlf");
  // Hands the read answer back as write options, the way a client would, with one unknown member
  // that must be ignored.
  nlohmann::json options = {{"encoding", read.json()["encoding"]}, {"eol", read.json()["eol"]},
                            {"finalNewline", read.json()["finalNewline"]}, {"extra", 1}};
  auto written = harness.call("file_write", {{"path", path}, {"text", "a\nb\nc"}, {"options", options}});
  ASSERT_TRUE(written.ok()) << written.data;
  EXPECT_EQ(written.json(), read_file_content(path)->mtime_ms);
  // The LFs sent are written in the file's own form: the BOM returns, each LF becomes CRLF, and
  // finalNewline adds one after c.
  EXPECT_EQ(tree.read("a.txt"), "\xEF\xBB\xBF" "a\r\nb\r\nc\r\n");
  // An unknown encoding, a missing eol and a missing finalNewline: each is refused rather than
  // replaced by a default.
  for (const char* bad : {R"({"encoding":"utf16","eol":"lf","finalNewline":true})",
                          R"({"encoding":"utf8","finalNewline":true})", R"({"encoding":"utf8","eol":"lf"})"}) {
    auto refused = harness.call("file_write", {{"path", path}, {"text", "x"}, {"options", nlohmann::json::parse(bad)}});
    EXPECT_FALSE(refused.ok()) << bad;
  }
  const nlohmann::json quoted_path = path;
  // Sent as text because a JSON object built in code can't hold eol twice; dump() quotes and
  // escapes the path for it.
  auto ambiguous = harness.call_text(
      "file_write", R"({"path":)" + quoted_path.dump() + R"(,"text":"x","options":{"encoding":"utf8","eol":"lf","eol":"crlf","finalNewline":true}})");
  EXPECT_EQ(ambiguous.error(), "invalid args `options` for command `file_write`: duplicate field `eol`");
  // None of the refused writes touched the file: it still holds the bytes of the one successful
  // save, not `x`.
  EXPECT_EQ(tree.read("a.txt"), "\xEF\xBB\xBF" "a\r\nb\r\nc\r\n");
}

}  // namespace
}  // namespace korvane
