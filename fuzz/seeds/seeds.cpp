// Seeds from the shapes the tests feed each reader, written with each target's selector bytes
// in front.
#include "seeds.h"

#include <stb/stb_image_write.h>
#include <webp/encode.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "commands/all_commands.h"
#include "sidecar/lock_info.h"
#include "support/base64url.h"
#include "support/temp_env.h"
#include "updater/updater_fixture.h"

namespace korvane::fuzz {
namespace {

using namespace std::string_literals;
using nlohmann::json;

// The selector becomes one raw byte: with(1, "x") gives the byte 0x01 followed by x, not the digit
// 1.
std::string with(char selector, const std::string& rest) { return std::string(1, selector) + rest; }

// Each input is an argument list, program name included, with no selector byte in front. The lines
// cover bundled short flags, both ways of giving an option its value, an option left without its
// value, and a positional after "--".
Inputs command_line() {
  const std::vector<std::vector<std::string>> lines = {
      {"korvane"}, {"korvane", "/tmp/p"}, {"korvane", "--version"}, {"korvane", "-V"}, {"korvane", "-hqv"},
      {"korvane", "--json", "-C", "/p", "status"}, {"korvane", "--project=/p", "run", "--engine", "x", "--from", "3"},
      {"korvane", "run", "--max-cycles", "2", "--keep-going", "--no-verify", "--effort", "high", "--phases", "1,2", "--detach"},
      {"korvane", "logs", "run-0101-120000", "--follow"}, {"korvane", "cancel", "--force"},
      {"korvane", "history", "--limit", "5"}, {"korvane", "history", "show", "run-0101-120000"}, {"korvane", "history", "show", "12"},
      {"korvane", "engines", "set-path", "claude", "/bin/x"}, {"korvane", "update", "--check"}, {"korvane", "help", "run"},
      {"korvane", "doctor"}, {"korvane", "open", "/p"}, {"korvane", "--", "-weird"}, {"korvane", "-C"}, {"korvane", "__supervise", "--from", "1"},
  };
  Inputs out;
  for (const auto& argv : lines) {
    std::string joined;
    // A NUL goes between arguments but not after the last, so an argument could hold spaces or
    // newlines. The s suffix matters: a plain "\0" would be read as an empty C string and the
    // arguments would run together.
    for (std::size_t i = 0; i < argv.size(); ++i) joined += (i ? "\0"s : ""s) + argv[i];
    out.push_back(joined);
  }
  return out;
}

// A value of each declared kind, so that every command's seed decodes.
json sample(Param::Kind kind) {
  // Optional kinds get the same value as their required ones, so optional parameters are filled in
  // too. A kind not listed here falls to the empty object.
  switch (kind) {
    case Param::Kind::Text: case Param::Kind::OptText: return "a/b.txt";
    case Param::Kind::TextList: return json::array({"a", "b"});
    case Param::Kind::JsonList: return json::array({1, "x"});
    case Param::Kind::Bool: case Param::Kind::OptBool: return true;
    case Param::Kind::Int64: return -5;
    case Param::Kind::UInt64: case Param::Kind::UInt16: case Param::Kind::OptSize: return 7;
    case Param::Kind::Json: return json{{"k", 1}};
    default: return json::object();
  }
}

// Each command gets two seeds: its position as one byte, then 0x01 and JSON arguments, or 0x00 and
// header lines with a body.
Inputs command_arguments() {
  Inputs out;
  const std::vector<CommandSpec> commands = all_commands();
  for (std::size_t i = 0; i < commands.size(); ++i) {
    json args = json::object();
    // Parameters of these three kinds get no entry in the JSON arguments.
    for (const Param& p : commands[i].params)
      if (p.kind != Param::Kind::State && p.kind != Param::Kind::Window && p.kind != Param::Kind::Raw)
        args[std::string(p.key)] = sample(p.kind);
    // Built from a count and a character because position 0 is a NUL byte, which a C string could
    // not carry.
    const std::string index(1, static_cast<char>(i));
    out.push_back(index + "\x01" + args.dump());
    // Header lines end with a newline, and a NUL parts them from the body. The s suffixes keep
    // both NUL bytes in the seed.
    out.push_back(index + "\x00"s + "x-korvane-name: " + testing::base64url("nome.png") + "\nx-other: 1\0body"s);
  }
  // These two are written by hand because the json type cannot produce them: an object holds a key
  // only once, and dump throws on a byte that is not UTF-8.
  out.push_back("\x00\x01{\"a\":1,\"a\":2}"s);
  out.push_back("\x00\x01{\"root\":\"\xff\"}"s);
  return out;
}

// Each input starts with two control bytes, followed by the lines as the core would send them.
Inputs core_lines() {
  const std::vector<json> messages = {
      {{"type", "session.started"}, {"sessionId", "s1"}, {"session_id", "a1"}, {"project", "/p"}, {"command", "planning"}},
      {{"type", "session.turn"}, {"sessionId", "s1"}, {"project", "/p"}},
      {{"type", "session.result"}, {"sessionId", "s1"}, {"project", "/p"}, {"is_error", false}},
      {{"type", "session.end"}, {"sessionId", "s1"}},
      {{"type", "run.started"}, {"project", "/p"}, {"run", "r1"}},
      {{"type", "run.state"}, {"run", {{"meta", {{"pid", 42}}}}}},
      {{"type", "run.finished"}, {"project", "/p"}, {"status", "failed"}},
  };
  // Ends each message with CR LF, while the handwritten inputs below use a bare LF.
  std::string all;
  for (const auto& m : messages) all += m.dump() + "\r\n";
  // After the well-formed stream come blank lines, text that is not JSON, a type that is a number,
  // and a last line without a newline. The later ones put a 300-byte line before a good message,
  // then a number one above the largest 64-bit unsigned value, a lone surrogate escape, a repeated
  // key and a pid given as text.
  return {"\x07\x00"s + all, "\x00\x01"s + all, "\x03\x00not json\n\n  \n{\"type\":1}\n{\"type\":\"run.started\"}"s,
          "\x10\x03"s + std::string(300, 'x') + "\n" + messages[0].dump(),
          "\x05\x00{\"type\":\"run.log\",\r\"n\":18446744073709551616,\"line\":\"</script>\xE2\x80\xA8\"}\n[\"\\ud800\"]\n"
          "[{\"__proto__\":1,\"__proto__\":2}]\n{\"type\":\"run.state\",\"run\":{\"meta\":{\"pid\":\" 77\",\"run\":\"r\"}}}"s};
}

Inputs lock_info() {
  LockInfo info;
  info.pid = 4242;
  info.pgid = 4242;
  info.run_id = "run-0101-120000";
  info.origin = "cli";
  info.workdir = "/p";
  info.started_at = 1700000000;
  info.cancel_requested = true;
  info.cancel_ack_at = 1700000005;
  // The first text comes from the program's own writer, so it follows any change of the format.
  // The handwritten ones add outer spaces, a repeated pid and a pid with a fraction.
  return {lock_info_json(info), R"( {"pid":1,"origin":"gui","workdir":"/w","startedAt":2} )",
          R"({"pid":1,"pid":2,"origin":"gui","workdir":"/w","startedAt":2})", R"({"pid":1.5,"origin":"gui","workdir":"/w","startedAt":2})"};
}

Inputs git_readers() {
  const std::string hashes = "100644 100644 100644 aaaa bbbb ";
  // Records end with NUL, so paths may hold spaces. The rename record, type 2, is followed by a
  // second NUL-ended field with the old path; a reader that took one field per record would read
  // velho.txt as a record of its own.
  const std::string status = "1 .M N... " + hashes + "a.txt\0"s + "2 R. N... " + hashes + "R100 novo nome.txt\0velho.txt\0"s +
                             "u UU N... 100644 100644 100644 100644 a b c conflito.txt\0"s + "? novo.txt\0"s + "! ignorado\0"s;
  // Six fields per ref, parted by NUL, with a newline after the sixth. The branch leaves the last
  // one empty, while origin/HEAD fills only the first and the last. The literal is split before
  // 2024 because "\02" would be read as a single octal escape.
  const std::string refs = "refs/heads/main\0refs/remotes/origin/main\0origin/main\0[ahead 1, behind 3]\0"
                           "2024-01-01T12:00:00+00:00\0\nrefs/remotes/origin/HEAD\0\0\0\0\0refs/remotes/origin/main\n"s;
  // Fields are parted by 0x1f, commits end with 0x1e, and 0x1d divides the parts inside a field.
  // The literals are split because a hex escape swallows every hex digit after it: "\x1f" joined
  // to "feat" would take the f, e and a as well. The second commit leaves everything after its
  // fourth field empty.
  const std::string log = "\nabc\x1f" "feat: x\x1f" "Ana\x1f" "2024-01-01T12:00:00+00:00\x1f" "HEAD -> refs/heads/main, tag: refs/tags/v1\x1f"
                          "p1 p2\x1f\x1d 2 \x1d" "3\x1f" "c1\x1d" "c2\x1f" "s\x1f" "extra\x1e\n"
                          "def\x1f" "fix: y\x1f" "Bia\x1f" "d\x1f\x1f\x1f\x1f\x1f\x1e\n";
  // Selectors 0 to 7 each get at least one input. In the list for selector 6, R100 is followed by
  // two paths and the other letters by one. The last input holds two texts parted by NUL, the
  // second with a changed line, a CR LF and no final newline.
  return {with(0, status), with(1, "main\n" + refs), with(2, "refs/remotes/origin/main\norigin/main\n[ahead 1, behind 3]"),
          with(3, "remote.origin.url\nhttps://x\0remote.origin.fetch\n+refs/heads/*:refs/remotes/origin/*\0remote.pushdefault\nup\0"s),
          with(4, log), with(5, "HEAD -> refs/heads/main, refs/remotes/origin/main, refs/remotes/origin/HEAD, tag: refs/tags/v1"),
          with(6, "M\0a.txt\0R100\0old.txt\0new.txt\0A\0n.txt\0D\0d.txt\0"s),
          with(7, "\x00" "0123456789abcdef0123456789abcdef01234567\n89abcdef0123456789abcdef0123456789abcdef\n"s),
          with(7, "\x01\x01\x02\x01\x01\x01" "a\nb\nc\n\0a\nB\r\nc"s)};
}

Inputs gitignore() {
  // After the selector byte come the patterns, a NUL, and the paths to test, one per line. The
  // second input starts with a byte order mark and has a pattern with an invalid byte between good
  // ones. In the third, [[:alpha:]][!0-9] matches ab but not a1, as 1 is a digit.
  return {"\x00*.log\n!keep.log\nbuild/\n/root-only\n**/deep\na/**/b\n[a-c]?.txt\n\\#hash\n\0"
          "x.log\nkeep.log\nbuild/\nsrc/build/\nroot-only\nsub/root-only\nq/r/deep\na/x/y/b\nb1.txt\n#hash\n"s,
          "\x01\xef\xbb\xbf# comment\n*\n!*/\n!*.txt\nbad\xff\nafter\n\0a\nb.txt\nc/\nc/d.txt\n"s,
          "\x00node_modules/\n.git\n.spec\n[[:alpha:]][!0-9]\n\0node_modules/\n.git/\n.spec/\nab\na1\n"s};
}

Inputs conversations() {
  const std::string item = json{{"kind", "user"}, {"text", "olá"}}.dump();
  // Selector 0 takes a file of JSON lines: whole, cut off in its last line, with a bad line
  // between good ones, and with blank lines and a CR LF. The other selectors take one JSON
  // document each, and the last input gives endedAt as text instead of a number.
  return {
      with(0, item + "\n" + item + "\n"), with(0, item + "\n{\"torn\":"), with(0, item + "\nnot json\n" + item + "\n"),
      with(0, "\n\n" + item + "\r\n"),
      with(1, R"({"projectPath":"/p","runId":"run-0101-120000","input":"x","engine":"claude","options":{},"startedAt":1,"cardId":null})"),
      with(2, R"({"num":1,"title":"t","status":"ok","attempt":1,"model":"m","effort":"high"})"),
      with(3, R"({"status":"done","endedAt":2,"tokensIn":1,"costUsd":0.5,"phases":[{"num":1,"title":"t","status":"ok","attempt":1,"model":"m","effort":"e"}]})"),
      with(4, R"({"id":null,"projectPath":"/p","command":"chat","tokens":{"in":1},"costUsd":null,"conversationId":"conv-0001"})"),
      with(5, R"({"project":"/p","from":0,"to":10,"engine":" ","model":null})"),
      with(3, R"({"endedAt":"x"})"),
  };
}

// The image writer may call this several times for one image, so each piece is appended to the
// string passed as context.
void collect(void* context, void* data, int size) { static_cast<std::string*>(context)->append(static_cast<char*>(data), size); }

Inputs attachments() {
  const int w = 4, h = 3;
  std::vector<unsigned char> rgb(w * h * 3);
  // The 36 bytes run from 0 to 245 without wrapping, so no two pixels are alike. At 4 by 3 pixels
  // the image is far below the size at which the target skips its input.
  for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<unsigned char>(i * 7);
  std::string png, jpeg, bmp, webp;
  stbi_write_png_to_func(collect, &png, w, h, 3, rgb.data(), w * 3);
  stbi_write_jpg_to_func(collect, &jpeg, w, h, 3, rgb.data(), 90);
  stbi_write_bmp_to_func(collect, &bmp, w, h, 3, rgb.data());
  std::uint8_t* encoded = nullptr;
  const std::size_t size = WebPEncodeLosslessRGB(rgb.data(), w, h, w * 3, &encoded);
  // The encoder allocated this buffer, so the bytes are copied out before WebPFree releases it.
  webp.assign(reinterpret_cast<char*>(encoded), size);
  WebPFree(encoded);
  // The length is given because the data holds NUL bytes; without it the string would stop after 7
  // of its 43 bytes.
  const std::string gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff!\xf9\x04\x01\x00\x00\x00\x00,"
                        "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;", 43);
  // The target reads an odd selector as image bytes and an even one as header text. "II*" with a
  // NUL is only the start of a TIFF, with no image behind it. The header texts include one with
  // outer spaces and padding, one with a misplaced "=", and a lone tab.
  return {with(1, png), with(1, jpeg), with(1, bmp), with(1, webp), with(1, gif), with(1, "II*\0"s),
          with(0, testing::base64url("captura de tela.png")), with(0, " " + testing::base64url("ação") + "== "),
          with(0, "a=b"), with(0, "\t")};
}

Inputs text_decoding() {
  // The inputs mix CR LF, LF and CR, start with a byte order mark, hold a NUL, or break off UTF-8
  // sequences: one in mid-text lacks its third byte, one at the end lacks two. The last is the
  // selector byte alone, which means an empty text.
  return {with(3, "linha\r\noutra\r\n"), with(1, "\xef\xbb\xbf" "com marca\nfim"), with(5, "misto\r\nlf\nsó cr\r"),
          with(2, "ção \xe2\x82\xac \xf0\x9f\x98\x80 quebrado \xe2\x82 fim\xf0\x9f"), with(4, "nul\0byte"s), with(0, "")};
}

Inputs worktree_list() {
  // The whole input is the listing, with no selector byte. Between them the entries cover a lock
  // with and without a reason, a detached head, a bare repository, a path with a space, and a last
  // entry not closed by a blank line.
  return {"worktree /repo\nHEAD 1111\nbranch refs/heads/main\n\n"
          "worktree /data/wt/a\nHEAD 2222\nbranch refs/heads/korvane/x-0307-091502\nlocked em uso\n\n"
          "worktree /data/wt/b\nHEAD 3333\ndetached\nprunable gitdir file points to non-existent location\n\n",
          "worktree /bare\nbare\n\nworktree /x y\nlocked\n"};
}

// Lays out one server reply: a status index byte, the location up to a newline, then the body up
// to a NUL. The closing NUL lets replies be joined, so answer(6, "/a", "") + answer(0, "", "{}")
// is two replies in a row.
std::string answer(char status_index, const std::string& location, const std::string& body) {
  return std::string(1, status_index) + location + "\n" + body + "\0"s;
}

Inputs trello_replies() {
  const json card = {{"id", "c1"}, {"name", "Cartão"}, {"desc", ""}, {"idList", "l1"}, {"labels", json::array()}};
  const json lists = json::array({{{"id", "l1"}, {"name", "A fazer"}, {"pos", 1.5}, {"closed", false}}});
  const json cards = json::array({{{"id", "c1"}, {"name", "Cartão"}, {"idList", "l1"}, {"pos", 2}, {"idMembers", {"m1"}},
                                   {"labels", {{{"name", "bug"}, {"color", "red"}}}}, {"badges", {{"comments", 3}}}}});
  const json members = json::array({{{"id", "m1"}, {"fullName", "Ana Maria Souza"}, {"initials", nullptr}, {"username", "ana"}}});
  // The second action leaves out the card's name, the list's name and the member, so the reader
  // also meets missing fields.
  const json actions = json::array(
      {{{"id", "a1"}, {"type", "updateCard"}, {"date", "2024-03-01T10:20:30.123Z"},
        {"data", {{"card", {{"id", "c1"}, {"name", "Cartão"}}}, {"listBefore", {{"id", "l1"}, {"name", "A"}}}, {"listAfter", {{"id", "l2"}, {"name", "B"}}}}},
        {"memberCreator", {{"fullName", "Ana"}}}},
       {{"id", "a2"}, {"type", "createCard"}, {"date", "2024-03-01T10:20:30Z"}, {"data", {{"card", {{"id", "c2"}}}, {"list", {{"id", "l1"}}}}}}});
  // Selector 0 reads a card, and its two-reply inputs give a location on the same host, on another
  // host, and as a bare path. Selector 1 needs three replies in the order lists, cards, members.
  // Selector 3 takes two lines of text instead of replies.
  return {
      with(0, answer(0, "", card.dump())),
      with(0, answer(6, "https://api.trello.com/1/cards/def", "") + answer(0, "", card.dump())),
      with(0, answer(7, "https://elsewhere.example/x", "") + answer(1, "", "{\"id\":1}")),
      with(0, answer(6, "/1/cards/rel", "") + answer(13, "", "")),
      with(1, answer(0, "", lists.dump()) + answer(0, "", cards.dump()) + answer(0, "", members.dump())),
      with(2, answer(0, "", actions.dump())),
      with(3, "https://api.trello.com/1/boards\n../x?y=1#z"),
      with(3, "https://api.trello.com:443/1\nhttps://user:pw@trello.com/b"),
      with(3, "http://trello.com/\n2024-02-29T23:59:59.999Z"),
  };
}

Inputs update_server() {
  // Selector 0 takes a manifest, one of them with a version that is no number. Selector 2 takes
  // archive entries, one per line; after the ordinary set come entries that climb out of the
  // folder, a fifo and an absolute path.
  Inputs out = {
      with(0, R"({"version":"2.1.0","notes":"novidades","url":"https://h/p.tar.gz","signature":"c2ln"})"),
      with(0, R"({"version":"2.0.0","url":"u","signature":"s"})"), with(0, R"({"version":"x","url":"u","signature":"s"})"),
      with(2, "d app\nf app/bin conteúdo\nl app/link bin\nh app/hard app/bin\n"),
      with(2, "f ../fora x\n"), with(2, "l app/out ../../x\n"), with(2, "p fifo\n"), with(2, "f /abs x\n"),
  };
  testing::TempEnv env;
  const auto keys = testing::make_minisign_keys(env.root(), "seed");
  const std::filesystem::path package = env.root() / "package.tar.gz";
  // The stream is a temporary, closed at the end of this statement, so the whole content is on
  // disk before the package is signed.
  std::ofstream(package, std::ios::binary) << "conteúdo do pacote";
  // Signs the same package once in each signature form, so both reach the reader.
  for (const bool legacy : {false, true}) {
    const std::string signature = testing::minisign_sign(package, keys, testing::release_comment("2.1.0"), legacy);
    // Key line, signature and package are parted by NUL. The package text must equal the bytes
    // written to the file above, or the signature would not match it.
    out.push_back(with(1, keys.key_line + "\0"s + signature + "\0"s + "conteúdo do pacote"));
  }
  return out;
}

}  // namespace

// The names become the folders that the replay looks up by target name. It stops with an error
// when a target's folder is absent, so a new target needs an entry here.
std::map<std::string, Inputs> seed_inputs() {
  return {
      {"command_line", command_line()},   {"command_arguments", command_arguments()}, {"core_lines", core_lines()},
      {"lock_info", lock_info()},         {"git_readers", git_readers()},             {"gitignore", gitignore()},
      {"conversations", conversations()},              {"attachments", attachments()},             {"text_decoding", text_decoding()},
      {"worktree_list", worktree_list()}, {"trello_replies", trello_replies()},       {"update_server", update_server()},
  };
}

}  // namespace korvane::fuzz
