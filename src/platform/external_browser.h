#pragma once
// Opening an address in the user's own browser.

#include <string>

namespace korvane {

// Hands an http or https address to the desktop's default handler. Answers false, opening
// nothing, for any other scheme or when the desktop refuses.
bool open_in_browser(const std::string& address);

}  // namespace korvane
