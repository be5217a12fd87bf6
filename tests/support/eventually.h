#pragma once
// Waiting for something that happens on another thread, without sleeping a guessed time:
// the condition is checked every few milliseconds until it holds or a generous limit passes.

#include <chrono>
#include <functional>

namespace korvane::testing {

// Answers true as soon as `condition` holds, false when `limit` passed first.
bool eventually(const std::function<bool()>& condition,
                std::chrono::milliseconds limit = std::chrono::seconds(30));

}  // namespace korvane::testing
