// Reading public keys and signature texts that are empty or have empty lines.
#include <sodium.h>

#include <fstream>

#include <gtest/gtest.h>

#include "support/temp_env.h"
#include "updater/package_signature.h"

namespace korvane {
namespace {

// Encodes raw key and signature bytes in the standard base64 alphabet, as one line without a line
// break.
std::string base64(const std::string& bytes) {
  // The length libsodium returns counts the terminating NUL it writes, so the 42-byte key gives 57
  // here and 56 characters once the NUL is dropped.
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.pop_back();  // the terminating NUL
  return out;
}

TEST(PackageSignature, EmptyKeyTextsAreRefused) {
  for (const std::string text : {"", "\n", "untrusted comment: x\n", " \t"})
    EXPECT_EQ(parse_signing_key(text).error(), "chave pública de atualização inválida") << '"' << text << '"';
  // A well-formed key is 2 + 8 + 32 = 42 bytes. Accepting it without a comment line shows that the
  // texts above fail for lacking a key.
  const std::string key_line = base64("Ed" + std::string(8, '\1') + std::string(32, '\2'));
  EXPECT_TRUE(parse_signing_key(key_line).ok());
}

TEST(PackageSignature, SignaturesWithEmptyLinesAreMalformed) {
  ASSERT_GE(sodium_init(), 0);
  const auto key = parse_signing_key(base64("Ed" + std::string(8, '\1') + std::string(32, '\2')));
  ASSERT_TRUE(key.ok());
  testing::TempEnv env;
  const auto package = env.root() / "package.tar.gz";
  std::ofstream(package) << "x";
  // The last entry carries a full 74-byte signature (2 + 8 + 64), so its empty final line alone
  // makes it malformed.
  const std::string signatures[] = {"", "untrusted comment: a\n\ntrusted comment: t\n\n",
                                    "untrusted comment: a\n" + base64("ED" + std::string(72, '\1')) + "\ntrusted comment: t\n\n"};
  for (const std::string& signature : signatures)
    EXPECT_EQ(verify_package_signature(package, signature, *key).error(), "assinatura malformada") << signature;
}

}  // namespace
}  // namespace korvane
