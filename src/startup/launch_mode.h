#pragma once
// What a desktop launch learns from its environment: whether it is the detached copy of a
// terminal launch, and how it was started.

#include "log/launch_origin.h"

namespace korvane {

// The variable a terminal launch sets on the detached copy it starts.
inline constexpr const char* kDetachedVariable = "KORVANE_GUI_DETACHED";

// Whether KORVANE_GUI_DETACHED holds non-empty text; removes it from the environment in every
// case, so that nothing started later inherits it. Call before any other thread exists.
bool take_detached_flag();

// terminal for the detached copy; else menu when DESKTOP_STARTUP_ID or XDG_ACTIVATION_TOKEN
// holds non-blank text; else direto.
LaunchOrigin decide_launch_origin(bool detached);

}  // namespace korvane
