/*
 * Computes the digest in one OpenSSL call, then spells each byte as two digits, high half first:
 * the byte 0x0A becomes `0a`.
 */
#include "util/sha256.h"

#include <openssl/evp.h>

namespace korvane {

std::string sha256_hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr);
  static const char* hex = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (unsigned int i = 0; i < size; ++i) {
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 0xF];
  }
  return out;
}

}  // namespace korvane
