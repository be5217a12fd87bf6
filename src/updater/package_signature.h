#pragma once
// Release packages are signed in minisign's format and checked here with libsodium before
// anything in them is used.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "util/result.h"

namespace korvane {

// An Ed25519 public key with its 8-byte key id.
struct SigningKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> public_key{};
};

// Reads a public key from a minisign `.pub` file's key line, or from the Base64 text of the
// whole `.pub` file (comment line and key line).
Result<SigningKey> parse_signing_key(const std::string& text);

// Checks `file` against a signature file's text (or the Base64 text of one): the key id must
// be `key`'s, the signature must hold over the file (algorithm `Ed`) or over its BLAKE2b-512
// hash (`ED`), and the global signature over the signature and the trusted comment. Answers
// the trusted comment once all of that holds; what it must say is the caller's to decide.
Result<std::string> verify_package_signature(const std::filesystem::path& file, const std::string& signature, const SigningKey& key);

}  // namespace korvane
