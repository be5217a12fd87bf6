/*
 * Drives the attachment commands through a command harness against a state kept in a temporary
 * directory, then looks at the answers and at what is left on disk. Header decoding and file
 * naming are tested directly, without that harness. The fixture hands one shared state to the
 * harness, so a binding made by a command can be read back by calling the state itself. Pictures
 * are encoded in memory by a helper and posted as raw bodies, with the batch id and suggested name
 * in base64url headers. Later tests set link targets, owners and modification times by hand to
 * show what removal and sweeping leave alone.
 */
#include <fcntl.h>
#include <stb/stb_image_write.h>
#include <sys/stat.h>
#include <webp/encode.h>

#include <fstream>

#include <gtest/gtest.h>

#include "attachments/attachment_cleanup.h"
#include "attachments/attachments_state.h"
#include "attachments/file_names.h"
#include "support/base64url.h"
#include "util/header_text.h"
#include "commands/all_commands.h"
#include "sidecar/core_events.h"
#include "support/eventually.h"
#include "support/command_harness.h"
#include "support/temp_env.h"

namespace korvane {
namespace {

using nlohmann::json;

using testing::base64url;

// Write callback for the stb encoders. It appends because an encoder may deliver one picture in
// several chunks; `context` is the caller's std::string.
void collect(void* context, void* data, int size) { static_cast<std::string*>(context)->append(static_cast<char*>(data), size); }

// A small RGB picture in each format, made with the encoders themselves.
std::string picture(const std::string& format) {
  // A format name that matches none of the branches below leaves the result empty, which is why a
  // caller asserts a non-empty body before posting it.
  const int w = 4, h = 3;
  std::vector<unsigned char> rgb(w * h * 3);
  // There are 4 * 3 * 3 = 36 bytes, so the last value is 35 * 7 = 245 and nothing wraps in an
  // unsigned char.
  for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<unsigned char>(i * 7);
  std::string out;
  // The last argument is the row stride in bytes, 4 pixels * 3 channels = 12, meaning rows are
  // packed without padding.
  if (format == "png") stbi_write_png_to_func(collect, &out, w, h, 3, rgb.data(), w * 3);
  if (format == "jpeg") stbi_write_jpg_to_func(collect, &out, w, h, 3, rgb.data(), 90);
  if (format == "bmp") stbi_write_bmp_to_func(collect, &out, w, h, 3, rgb.data());
  if (format == "webp") {
    uint8_t* encoded = nullptr;
    // The encoder allocates the buffer itself. The bytes are copied into the string first, then
    // the buffer goes back through WebPFree, the release call that matches it.
    const size_t size = WebPEncodeLosslessRGB(rgb.data(), w, h, w * 3, &encoded);
    out.assign(reinterpret_cast<char*>(encoded), size);
    WebPFree(encoded);
  }
  // The explicit length of 43 is needed because the data contains zero bytes; without it the
  // string would end at the first of them, right after `GIF89a\x01`.
  if (format == "gif")  // one pixel, the smallest well-formed GIF
    out = std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff!\xf9\x04\x01\x00\x00\x00\x00,"
                      "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;", 43);
  return out;
}

// Members are built in declaration order, so the temporary directory exists before the constructor
// body derives the state's path from it. Destruction runs in reverse: the harness goes first and
// the directory last, so keep `env` at the top.
class Attachments : public ::testing::Test {
 protected:
  Attachments() {
    // The base is a subfolder of the temporary root, which leaves room beside it for files that
    // must lie outside the attachment tree.
    state = std::make_shared<AttachmentsState>(env.root() / "base");
    harness.add_state(state);
  }

  // Posts the body as a pasted attachment. The name header is sent only when a name is given, so
  // leaving it out exercises the default name.
  testing::Answer save(const std::string& body, const std::string& id = "lote-1",
                       std::optional<std::string> name = std::nullopt) {
    std::vector<std::pair<std::string, std::string>> headers{{"X-Korvane-Attachments-Id", base64url(id)}};
    if (name) headers.emplace_back("x-korvane-suggested-name", base64url(*name));
    return harness.call_raw("attachments_save_paste", body, headers);
  }
  // Only joins the path of one batch; it neither creates nor checks the folder.
  std::filesystem::path folder(const std::string& id = "lote-1") { return state->root() / id; }

  testing::TempEnv env;
  std::shared_ptr<AttachmentsState> state;
  testing::CommandHarness harness{attachments_commands()};
};

TEST(AttachmentHeaders, DecodeStrictUnpaddedBase64urlOfUtf8) {
  struct Case {
    const char* title;
    std::optional<std::string> value;
    HeaderText state;
    std::string text;
  };
  // Some cases turn on single bits. `Zh` holds 12 bits: 8 make the letter f, and the 4 left over
  // are 0001 instead of zero. `YWJjZ` decodes to abc and leaves 6 bits, too few for a byte. The
  // bytes EF BF BE 3F encode to `77--Pw`, which uses the url-only hyphen where the standard
  // alphabet has a plus sign. Trailing padding is tolerated, but padding followed by more text is
  // not. Whatever is missing or invalid comes with empty text.
  const Case cases[] = {
      {"absent", std::nullopt, HeaderText::Missing, ""},
      {"plain", base64url("captura.jpeg"), HeaderText::Present, "captura.jpeg"},
      {"padding dropped", base64url("ab") + "==", HeaderText::Present, "ab"},
      {"surrounding blanks", " \t" + base64url("ação") + " ", HeaderText::Present, "ação"},
      {"url alphabet", base64url("\xef\xbf\xbe?"), HeaderText::Present, "\xef\xbf\xbe?"},
      {"byte above 0x7E", std::string("YWI\x80"), HeaderText::Invalid, ""},
      {"non-zero trailing bits", std::string("Zh"), HeaderText::Invalid, ""},
      {"standard alphabet", std::string("+/8"), HeaderText::Invalid, ""},
      {"one dangling sextet", std::string("YWJjZ"), HeaderText::Invalid, ""},
      {"padding inside", std::string("YQ==YQ"), HeaderText::Invalid, ""},
      {"not UTF-8", base64url("\xff\xfe"), HeaderText::Invalid, ""},
  };
  for (const Case& c : cases) {
    const DecodedHeader decoded = decode_header_text(c.value);
    EXPECT_EQ(decoded.state, c.state) << c.title;
    EXPECT_EQ(decoded.text, c.text) << c.title;
  }
}

TEST(AttachmentFileNames, PastedNamesEndInPngAndCollisionsGetANumber) {
  struct Case {
    std::optional<std::string> suggested;
    std::string expected;
  };
  // Both kinds of slash separate folders, and just the last component survives. Only the final
  // extension is replaced, so `foto.tar.gz` keeps `.tar`, while a leading dot does not start an
  // extension and `.gitignore` gains `.png`. Colons and control bytes become underscores. A blank
  // name or `..` falls back to `print.png`.
  const Case cases[] = {{std::nullopt, "print.png"},           {"  ", "print.png"},
                        {"..", "print.png"},                    {"captura.jpeg", "captura.png"},
                        {"C:\\Users\\ana\\a:b.png", "a_b.png"}, {".gitignore", ".gitignore.png"},
                        {"/tmp/x/foto.tar.gz", "foto.tar.png"}, {"tab\there\x7f.png", "tab_here_.png"}};
  for (const Case& c : cases) {
    // A fresh set for each case keeps numbering out of the results, since several cases expect the
    // same `print.png`.
    std::set<std::string> taken;
    EXPECT_EQ(sanitize_file_name(paste_file_name(c.suggested), "paste", taken), c.expected) << c.suggested.value_or("none");
  }
  std::set<std::string> taken{"captura.png"};
  // Each call also records the name it hands out: the set starts with `captura.png` alone, yet the
  // second call skips to (3) because (2) was added by the first.
  EXPECT_EQ(sanitize_file_name("captura.png", "paste", taken), "captura (2).png");
  EXPECT_EQ(sanitize_file_name("captura.png", "paste", taken), "captura (3).png");
  // Nothing usable remains of a name made of blanks and a dot, so the name is built from the
  // second argument with its hyphen and slash dropped: `id-9/x` becomes `id9x`.
  EXPECT_EQ(sanitize_file_name(" . ", "id-9/x", taken), "attachment-id9x");
  // Collisions are compared with case, so a capital C makes a different name and gets no number.
  EXPECT_EQ(sanitize_file_name("Captura.png", "paste", taken), "Captura.png");
}

TEST_F(Attachments, EveryKnownImageIsStoredAsPngAndOtherContentIsRefused) {
  struct Case {
    const char* format;
    bool stored;
  };
  const Case cases[] = {{"png", true}, {"jpeg", true}, {"gif", true}, {"bmp", true}, {"webp", true}};
  for (const Case& c : cases) {
    const std::string body = picture(c.format);
    ASSERT_FALSE(body.empty()) << c.format;
    // Each format gets its own batch id; in a shared one the second `imagem.png` would come back
    // numbered.
    auto answer = save(body, std::string("lote-") + c.format, std::string("imagem.") + c.format);
    ASSERT_TRUE(answer.ok()) << c.format << ": " << answer.error();
    const json saved = answer.json();
    EXPECT_EQ(saved["name"], "imagem.png");
    std::ifstream in(saved["path"].get<std::string>(), std::ios::binary);
    const std::string stored((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(stored.substr(0, 8), "\x89PNG\r\n\x1a\n") << c.format;
    // A PNG is kept byte for byte, whereas the other formats are converted and so only their
    // signature is compared.
    if (std::string(c.format) == "png") EXPECT_EQ(stored, body);
    // No `.part` file may remain beside the finished picture once the command has answered.
    EXPECT_FALSE(std::filesystem::exists(saved["path"].get<std::string>() + ".part"));
  }
  // The explicit lengths keep the zero bytes in the two TIFF headers. The fourth body shows that a
  // correct PNG signature is not enough when the data after it cannot be decoded.
  for (const std::string& body : {std::string("II*\0\x08\0\0\0plus more", 17), std::string("MM\0*\0\0\0\x08", 8),
                                  std::string("texto simples"), std::string("\x89PNG\r\n\x1a\nbroken"), std::string()}) {
    EXPECT_EQ(save(body).error(), "invalid_image: conteúdo não é uma imagem válida");
  }
  // A JSON call carries no id header, and a missing id is answered just like a malformed one.
  EXPECT_EQ(harness.call("attachments_save_paste", json{{"body", "x"}}).error(),
            "invalid_id: identificador de anexos inválido");
}

TEST_F(Attachments, IdsOf1To64LettersDigitsAndHyphens) {
  const std::string png = picture("png");
  EXPECT_TRUE(save(png, std::string(64, 'a')).ok());
  // 65 letters is one past the limit that passed above. Saving and binding must refuse the same
  // ids, because an id becomes a folder name and `../x` would lead out of the root.
  for (const std::string& id : {std::string(65, 'a'), std::string(), std::string("a_b"), std::string("a.b"), std::string("../x")}) {
    EXPECT_EQ(save(png, id).error(), "invalid_id: identificador de anexos inválido") << id;
    EXPECT_EQ(harness.call("attachments_bind", {{"sessionId", "s"}, {"attachmentsId", id}}).error(),
              "invalid_id: identificador de anexos inválido")
        << id;
  }
}

TEST_F(Attachments, TheSameNameThreeTimesGetsNumberedAndFoldersArePrivate) {
  const std::string jpeg = picture("jpeg");
  std::vector<std::string> names;
  for (int i = 0; i < 3; ++i) names.push_back(save(jpeg, "lote-1", "captura.jpeg").json()["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"captura.png", "captura (2).png", "captura (3).png"}));
  // `print.png` gets no number although the folder already holds three files: numbering depends on
  // the name, not on the file count.
  EXPECT_EQ(save(jpeg, "lote-1").json()["name"], "print.png");
  struct stat info {};
  ASSERT_EQ(::stat(folder().c_str(), &info), 0);
  // The mask strips the file type bits from st_mode, leaving the permissions: owner only.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(Attachments, TwentyMebibytesPassAndOneByteMoreIsTooLarge) {
  std::string png = picture("png");
  // Zero bytes after the end of the picture still leave a PNG that decodes, so the size can be set
  // exactly. The limit is inclusive: 20971520 bytes pass and 20971521 do not.
  png.resize(20u * 1024 * 1024, '\0');
  EXPECT_TRUE(save(png).ok());
  png.push_back('\0');
  EXPECT_EQ(save(png).error(), "too_large: anexo maior que 20 MB");
}

TEST_F(Attachments, ALinkInPlaceOfAFolderIsRefused) {
  // Creating a link does not create its parents, so the folder above the root has to exist first.
  // The link points to a real directory, so the refusal is due to the link itself and not to a
  // missing target.
  std::filesystem::create_directories(state->korvane_dir());
  std::filesystem::create_directory_symlink(env.root(), state->root());
  EXPECT_EQ(save(picture("png")).error(), "io_error: falha de disco: " + state->root().string() + " não é um diretório real");
}

TEST_F(Attachments, InspectAndPreviewCheckThePathFirst) {
  const std::filesystem::path image = env.root() / "Foto.JPG";
  // The content is not a picture. Preview goes by the extension, in either case, and returns the
  // bytes unchanged.
  std::ofstream(image) << "bytes";
  std::ofstream(env.root() / "notas.txt") << "texto";
  std::string big(20u * 1024 * 1024 + 1, 'x');
  std::ofstream(env.root() / "big.png") << big;
  // Reading the pipe would block for lack of a writer, and /dev/zero never ends. Both must be
  // turned down by file type before any read.
  ASSERT_EQ(::mkfifo((env.root() / "pipe.png").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", env.root() / "endless.png");
  struct Case {
    const char* command;
    std::string path;
    std::string expected;  // the error, or "" when answered
  };
  // The order of the checks shows in the errors: `nada.txt` does not exist, yet it is refused for
  // its extension, while `nada.png` gets as far as not_found.
  const Case cases[] = {
      {"attachments_preview", (env.root() / "nada.txt").string(), "not_an_image: o arquivo não é uma imagem"},
      {"attachments_preview", (env.root() / "notas.txt").string(), "not_an_image: o arquivo não é uma imagem"},
      {"attachments_preview", (env.root() / "nada.png").string(), "not_found: arquivo não encontrado"},
      {"attachments_preview", (env.root() / "big.png").string(), "too_large: anexo maior que 20 MB"},
      {"attachments_preview", (env.root() / "pipe.png").string(), "not_a_file: o caminho é uma pasta, não um arquivo"},
      {"attachments_preview", (env.root() / "endless.png").string(), "not_a_file: o caminho é uma pasta, não um arquivo"},
      {"attachments_inspect", env.root().string(), "not_a_file: o caminho é uma pasta, não um arquivo"},
      {"attachments_inspect", (env.root() / "nada").string(), "not_found: arquivo não encontrado"},
  };
  for (const Case& c : cases) EXPECT_EQ(harness.call(c.command, {{"path", c.path}}).error(), c.expected) << c.path;

  EXPECT_EQ(harness.call("attachments_preview", {{"path", image.string()}}).bytes(), "bytes");
  // Compares the raw text, so the order of the keys is part of the expectation. The 5 is the
  // length of `texto`.
  EXPECT_EQ(harness.call("attachments_inspect", {{"path", (env.root() / "notas.txt").string()}}).data,
            R"({"name":"notas.txt","path":")" + (env.root() / "notas.txt").string() + R"(","bytes":5,"image":false})");
  EXPECT_EQ(harness.call("attachments_inspect", {{"path", image.string()}}).json()["image"], true);
}

TEST_F(Attachments, ASessionsResultRemovesItsFoldersButNeverWhatALinkPointsTo) {
  const std::filesystem::path outside = env.root() / "outside";
  std::filesystem::create_directories(outside);
  std::ofstream(outside / "keep.txt") << "keep";
  ASSERT_TRUE(save(picture("png"), "lote-1").ok());
  ASSERT_TRUE(save(picture("png"), "lote-2").ok());
  // Removing the batch has to delete this link without following it, or `keep.txt` would be lost.
  std::filesystem::create_directory_symlink(outside, folder("lote-1") / "link");
  for (const char* id : {"lote-1", "lote-1", "lote-missing"})
    ASSERT_TRUE(harness.call("attachments_bind", {{"sessionId", "s-1"}, {"attachmentsId", id}}).ok());

  // Taking yields each bound id once, in binding order, including one that has no folder. It also
  // empties the list, so a second take finds nothing.
  const auto ids = state->take("s-1");
  EXPECT_EQ(ids, (std::vector<std::string>{"lote-1", "lote-missing"}));
  EXPECT_TRUE(state->take("s-1").empty());
  // An id without a folder does not count as a failure.
  EXPECT_EQ(remove_attachment_ids(*state, ids), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(folder("lote-1")));
  EXPECT_TRUE(std::filesystem::exists(folder("lote-2")));
  EXPECT_TRUE(std::filesystem::exists(outside / "keep.txt"));
  EXPECT_EQ(remove_attachment_ids(*state, {"bad_id"}), "invalid_id");

  ASSERT_TRUE(harness.call("attachments_bind", {{"sessionId", "s-2"}, {"attachmentsId", "lote-2"}}).ok());
  handle_core_line(harness.app(), R"({"type":"session.result","sessionId":"s-1","project":"/p"})");
  EXPECT_TRUE(std::filesystem::exists(folder("lote-2"))) << "another session's result leaves it";
  // Only the result of the session that owns the binding triggers removal. The check polls because
  // the folder may still be there when the event handler returns.
  handle_core_line(harness.app(), R"({"type":"session.result","sessionId":"s-2","project":"/p","is_error":false})");
  EXPECT_TRUE(testing::eventually([&] { return !std::filesystem::exists(folder("lote-2")); }));
}

TEST_F(Attachments, TheSweepRemovesOnlyFoldersOlderThanSevenDays) {
  const std::filesystem::path outside = env.root() / "outside";
  std::filesystem::create_directories(outside);
  std::ofstream(outside / "keep.txt") << "keep";
  for (const char* id : {"six-days", "eight-days"}) ASSERT_TRUE(save(picture("png"), id).ok());
  // The link has to be added before ageing, since a new entry would reset the folder's
  // modification time.
  std::filesystem::create_directory_symlink(outside, folder("eight-days") / "link");
  std::ofstream(state->root() / "old-file") << "x";
  const auto now = std::chrono::system_clock::now();
  auto age = [&](const std::filesystem::path& path, int days) {
    const auto when = std::chrono::duration_cast<std::chrono::seconds>((now - std::chrono::hours(24 * days)).time_since_epoch()).count();
    const timespec times[2] = {{when, 0}, {when, 0}};
    // Setting the time without following links changes the entry itself, never a target.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
  };
  // Old enough to be swept by age, but a plain file, so it stays.
  age(state->root() / "old-file", 30);
  age(folder("six-days"), 6);
  age(folder("eight-days"), 8);

  const SweepOutcome outcome = sweep_attachments(*state, now);
  EXPECT_EQ(outcome.removed, 1);
  EXPECT_EQ(outcome.error, std::nullopt);
  EXPECT_TRUE(std::filesystem::exists(folder("six-days")));
  EXPECT_FALSE(std::filesystem::exists(folder("eight-days")));
  EXPECT_TRUE(std::filesystem::exists(state->root() / "old-file"));
  EXPECT_TRUE(std::filesystem::exists(outside / "keep.txt"));

  // With no folder made yet, the sweep simply has nothing to remove.
  AttachmentsState nothing_yet(env.root() / "empty-base");
  EXPECT_EQ(sweep_attachments(nothing_yet, now).removed, 0);
}

// Without a runtime folder the base lies in the shared temporary folder, where another user
// could have made it first: such a tree is neither swept nor written to.
TEST_F(Attachments, ATreeOwnedBySomeoneElseIsNeitherSweptNorUsed) {
  if (::geteuid() != 0) GTEST_SKIP() << "handing a folder to another user needs root";
  // The batch must be saved while the tree still belongs to the test; after the chown below,
  // saving is refused.
  ASSERT_TRUE(save(picture("png"), "old").ok());
  const auto now = std::chrono::system_clock::now();
  const auto when = std::chrono::duration_cast<std::chrono::seconds>((now - std::chrono::hours(24 * 8)).time_since_epoch()).count();
  const timespec times[2] = {{when, 0}, {when, 0}};
  // Eight days is past the sweep limit, so ownership is the one thing that keeps this folder.
  ASSERT_EQ(::utimensat(AT_FDCWD, folder("old").c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
  // Only the base changes hands. The folders below keep their owner, so looking at the batch alone
  // would not reveal the problem.
  ASSERT_EQ(::chown(state->base().c_str(), 65534, 65534), 0);

  EXPECT_EQ(sweep_attachments(*state, now).removed, 0);
  EXPECT_TRUE(std::filesystem::exists(folder("old")));
  EXPECT_EQ(save(picture("png"), "new").error(), "io_error: falha de disco: " + state->base().string() + " pertence a outro usuário");
  EXPECT_EQ(remove_attachment_ids(*state, {"old"}), std::optional<std::string>("io_error"));
  EXPECT_TRUE(std::filesystem::exists(folder("old")));
}

}  // namespace
}  // namespace korvane
