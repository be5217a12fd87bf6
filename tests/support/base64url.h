#pragma once
// Base64url without padding, as the interface encodes texts for raw-body command headers.

#include <string>
#include <string_view>

namespace korvane::testing {

std::string base64url(std::string_view bytes);

}  // namespace korvane::testing
