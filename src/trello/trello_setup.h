#pragma once
// Trello's part of set-up: the process-wide TrelloState.

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>

#include "shell/app_handle.h"
#include "trello/trello_state.h"

namespace korvane {

// A TrelloState over libcurl with the given hosts, time limit and (for tests) CA file; card
// plan folders under the user's private runtime folder; pages opened in the user's browser.
std::shared_ptr<TrelloState> make_trello_state(TrelloEndpoints endpoints, std::chrono::milliseconds limit,
                                               std::optional<std::filesystem::path> ca_file);

// Registers Trello's state with its real hosts and 15 s limits, unless one is registered
// already (the test host brings its own). Never fails: the HTTP client is made at first use.
void register_trello_state(AppHandle& app);

}  // namespace korvane
