#include "util/project_hash.h"

#include <cstdio>
#include <filesystem>

#include <openssl/sha.h>

namespace korvane {

std::string canonical_or_same(const std::string& path) {
  std::error_code error;
  auto canonical = std::filesystem::canonical(path, error);
  return error ? path : canonical.string();
}

std::string project_hash(const std::string& path) {
  const std::string canonical = canonical_or_same(path);
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(canonical.data()), canonical.size(), digest);
  std::string hex;
  hex.reserve(2 * SHA256_DIGEST_LENGTH);
  static const char digits[] = "0123456789abcdef";
  for (unsigned char byte : digest) {
    hex.push_back(digits[byte >> 4]);
    hex.push_back(digits[byte & 0x0f]);
  }
  return hex;
}

}  // namespace korvane
