/*
 * Checks the three standard streams for a terminal, stopping at the first that is one.
 */
#include "platform/terminal.h"

#include <unistd.h>

namespace korvane {

bool is_terminal_any() { return isatty(STDIN_FILENO) || isatty(STDOUT_FILENO) || isatty(STDERR_FILENO); }

}  // namespace korvane
