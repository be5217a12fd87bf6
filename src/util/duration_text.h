#pragma once
// A time limit as the user reads it in a message.

#include <chrono>
#include <string>

namespace korvane {

// "N s" for whole seconds, else "N ms".
std::string duration_text(std::chrono::milliseconds limit);

}  // namespace korvane
