#pragma once
// Worktree rows follow the core's reports about the runs and sessions that work in them.

#include "shell/app_handle.h"
#include "sidecar/core_message.h"

namespace korvane {

// Applies one core message to the worktree row whose path is the message's project, when
// there is one; store errors are printed and the message goes on.
void track_worktree_event(AppHandle& app, const CoreMessage& message);

}  // namespace korvane
