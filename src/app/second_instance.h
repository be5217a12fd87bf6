#pragma once
// A later launch of the program hands its command line to the running process, which opens
// the later launch's folder in a window.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/single_instance.h"
#include "shell/app_handle.h"

namespace korvane {

// Main thread. `args` is the later launch's argument list (program path first), `cwd` its
// working directory, against which a relative folder is resolved. Without a folder, or when the
// folder cannot be resolved or opened (reported on standard error after "[korvane] "), the most
// recently focused window comes to the front.
void second_instance_handler(AppHandle& app, const std::vector<std::string>& args, const std::string& cwd);

// The single-instance step of the assembly, before any window exists: answers the listener when
// this is the first process of `name` for this user, else the exit code that ends this launch:
// 0 once the running process took `handover`, 1 after "falha ao iniciar: ..." was reported.
// When neither claim nor hand-over succeeds, `holder_failed` is first given the id of the process
// that holds the place (none when none listens); when it answers true it has dealt with the
// failure and reported it, and the answer is 1.
std::variant<std::unique_ptr<InstanceListener>, int> claim_or_hand_over(
    const std::string& name, const Handover& handover,
    const std::function<bool(std::optional<std::int64_t>)>& holder_failed = {});

// Passes every later launch's hand-over to `second_instance_handler` on the main thread.
void serve_later_launches(InstanceListener& listener, AppHandle& app);

}  // namespace korvane
