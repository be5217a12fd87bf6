#pragma once
// The body of a terminal's reader thread (`korvane-pty-<id>`).

#include <cstdint>
#include <memory>

namespace korvane {

class PtyRegistry;
class Terminal;

// Streams the program's output as data events (chunks of at most 8192 bytes, never cutting a
// character), sends queued input as the terminal takes it, and once the program has ended
// (its output closed, or the process gone even while a background process keeps the
// terminal open) reaps it, takes the terminal out of `registry` and sends exactly one exit
// event, after the last data event.
void run_terminal_reader(PtyRegistry& registry, std::uint64_t id, std::shared_ptr<Terminal> terminal);

}  // namespace korvane
