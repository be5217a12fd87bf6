#pragma once
// Whether the process was started from a terminal.

namespace korvane {

// True when standard input, output or error is a terminal, asked in that order. A closed or
// invalid descriptor is not. Never opens or changes a terminal.
bool is_terminal_any();

}  // namespace korvane
