#pragma once
// Thread naming. Linux keeps 15 bytes of a thread's name; the full name stays ours for logs.

#include <string>

namespace korvane {

// Names the calling thread: the first 15 bytes go to the operating system.
void set_thread_name(const std::string& name);

}  // namespace korvane
