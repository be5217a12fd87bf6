#pragma once
// SHA-256 digests as lower-case hexadecimal text.

#include <string>
#include <string_view>

namespace korvane {

// The 64 lower-case hexadecimal digits of the SHA-256 of `bytes`.
std::string sha256_hex(std::string_view bytes);

}  // namespace korvane
