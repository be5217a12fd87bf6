#pragma once
// The test controls of the stand-in core: `sim.*` messages on its input that make it write any
// bytes, flood, exit, die by a signal, stop reading, ignore cancels or slow down.

#include "simulation.h"

namespace sim {

// Handles a `sim.*` control; answers false when the type is not a control.
bool handle_control(const Json& message, Simulation& simulation);

}  // namespace sim
