/*
 * Checks a package against a minisign signature, cheapest tests first: the text's shape, the
 * algorithm and the key id are settled before the package is opened. The file or its hash is then
 * verified with Ed25519, and a second signature binds the trusted comment to the first one.
 * parse_signing_key supplies the key for verify_package_signature; both call sodium_init before
 * other libsodium work and share the Base64 and line helpers. Every failure comes back as a
 * Failure with its message.
 */
#include "updater/package_signature.h"

#include <sodium.h>

#include <cstring>
#include <optional>
#include <fstream>
#include <vector>

namespace korvane {
namespace {

// Layout of a decoded key line: two algorithm letters, the 8-byte key id, then the 32-byte Ed25519
// key, 42 bytes in all.
constexpr std::size_t kKeyBytes = 2 + 8 + 32;
// Same first ten bytes as a key, then the 64-byte signature: 74 bytes.
constexpr std::size_t kSignatureBytes = 2 + 8 + 64;

std::optional<std::vector<std::uint8_t>> base64(std::string_view text) {
  // No bytes from no text: the decoder must not be handed the null buffer of an empty vector.
  if (text.empty()) return std::vector<std::uint8_t>();
  // Four Base64 characters carry at most three bytes, so a buffer as long as the text always
  // suffices; it is cut to the real length afterwards.
  std::vector<std::uint8_t> out(text.size());
  std::size_t length = 0;
  // Blanks and line ends are skipped. With no end pointer given, libsodium reports leftover
  // characters as an error, so text that is only partly Base64 gives nullopt.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), " \t\r\n", &length, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0)
    return std::nullopt;
  out.resize(length);
  return out;
}

// Splits at line feeds and drops one carriage return before each: "a\r\nb\n" gives "a" and "b",
// with no empty last line. Empty lines in between are kept, so callers can rely on positions.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(std::move(line));
    start = end + 1;
  }
  return out;
}

bool starts_with(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

// A signature file's text, whether given as is or Base64-encoded.
std::string signature_text(const std::string& given) {
  if (starts_with(given, "untrusted comment:")) return given;
  auto decoded = base64(given);
  // Text in neither form is passed on as it is, and the line checks in verify_package_signature
  // then reject it as malformed.
  if (!decoded) return given;
  return std::string(decoded->begin(), decoded->end());
}

// BLAKE2b-512 of the file, read in pieces.
Result<std::array<std::uint8_t, 64>> file_hash(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return Failure{"não foi possível ler o pacote"};
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, 64);
  std::vector<char> buffer(1 << 20);
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    // The last read usually comes up short and sets the fail bit, yet its bytes still count. A
    // file of 2.5 MiB is hashed as 1, 1 and 0.5 MiB.
    if (in.gcount() > 0)
      crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(buffer.data()), static_cast<unsigned long long>(in.gcount()));
  }
  // Reaching the end of the file also stops the loop; only bad() tells a real read error from
  // that.
  if (in.bad()) return Failure{"não foi possível ler o pacote"};
  std::array<std::uint8_t, 64> hash{};
  crypto_generichash_final(&state, hash.data(), hash.size());
  return hash;
}

// Loads the whole package into memory, because an `Ed` signature covers the file's own bytes and
// the one-shot verify call needs them together.
Result<std::string> file_bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return Failure{"não foi possível ler o pacote"};
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return Failure{"não foi possível ler o pacote"};
  return bytes;
}

}  // namespace

Result<SigningKey> parse_signing_key(const std::string& text) {
  if (sodium_init() < 0) return Failure{"libsodium indisponível"};
  std::string key_line = text;
  // Text that decodes to exactly 42 bytes is already a key line. Any other decodable size is tried
  // as a whole encoded `.pub` file, whose second line holds the key.
  if (auto decoded = base64(text); decoded && decoded->size() != kKeyBytes) {
    const auto file_lines = lines(std::string(decoded->begin(), decoded->end()));
    if (file_lines.size() >= 2 && starts_with(file_lines[0], "untrusted comment:")) key_line = file_lines[1];
  }
  auto raw = base64(key_line);
  if (!raw || raw->size() != kKeyBytes || (*raw)[0] != 'E' || (*raw)[1] != 'd')
    return Failure{"chave pública de atualização inválida"};
  SigningKey key;
  // Bytes 2 to 9 are the key id and bytes 10 to 41 the public key; the size check above makes both
  // copies stay in range.
  std::memcpy(key.key_id.data(), raw->data() + 2, 8);
  std::memcpy(key.public_key.data(), raw->data() + 10, 32);
  return key;
}

Result<std::string> verify_package_signature(const std::filesystem::path& file, const std::string& signature, const SigningKey& key) {
  if (sodium_init() < 0) return Failure{"libsodium indisponível"};
  const auto sig_lines = lines(signature_text(signature));
  // The order is fixed: untrusted comment, signature, trusted comment, global signature. Further
  // lines are ignored.
  if (sig_lines.size() < 4 || !starts_with(sig_lines[0], "untrusted comment:") ||
      !starts_with(sig_lines[2], "trusted comment: "))
    return Failure{"assinatura malformada"};
  auto raw = base64(sig_lines[1]);
  auto global = base64(sig_lines[3]);
  if (!raw || raw->size() != kSignatureBytes || !global || global->size() != 64) return Failure{"assinatura malformada"};
  const bool prehashed = (*raw)[0] == 'E' && (*raw)[1] == 'D';
  const bool legacy = (*raw)[0] == 'E' && (*raw)[1] == 'd';
  if (!prehashed && !legacy) return Failure{"algoritmo de assinatura desconhecido"};
  // The key id only names the key, so a match proves nothing yet; it gives a clearer error than a
  // failed verification.
  if (std::memcmp(raw->data() + 2, key.key_id.data(), 8) != 0) return Failure{"assinatura feita com outra chave"};
  const std::uint8_t* sig = raw->data() + 10;

  bool valid = false;
  if (prehashed) {
    auto hash = file_hash(file);
    if (!hash) return hash.failure();
    valid = crypto_sign_verify_detached(sig, hash->data(), hash->size(), key.public_key.data()) == 0;
  } else {
    auto bytes = file_bytes(file);
    if (!bytes) return bytes.failure();
    valid = crypto_sign_verify_detached(sig, reinterpret_cast<const unsigned char*>(bytes->data()), bytes->size(),
                                        key.public_key.data()) == 0;
  }
  if (!valid) return Failure{"assinatura não confere com o pacote"};

  const std::string trusted = sig_lines[2].substr(std::strlen("trusted comment: "));
  // The global signature covers the 64 raw signature bytes followed by the comment without its
  // prefix: a 20-byte comment makes an 84-byte message. The algorithm letters and key id are not
  // part of it.
  std::vector<std::uint8_t> signed_global(sig, sig + 64);
  signed_global.insert(signed_global.end(), trusted.begin(), trusted.end());
  if (crypto_sign_verify_detached(global->data(), signed_global.data(), signed_global.size(), key.public_key.data()) != 0)
    return Failure{"comentário confiável da assinatura foi alterado"};
  return trusted;
}

}  // namespace korvane
