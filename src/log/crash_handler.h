#pragma once
// The crash handler: records fatal signals and `std::terminate` in the application log as
// "pânico: <description>", then hands the failure to the handler that was installed before.

#include <string_view>

namespace korvane {

// Installs the handler for SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT and `std::terminate`,
// keeping the previous handlers to call after it. Takes the process-wide log as it is now; call
// it after the log is installed. Installing twice has no further effect.
void install_crash_handler();

// Writes "pânico: " and the description to the process-wide log as the crash handler does:
// plain open and write, no lock, no allocation, so a thread that crashed inside a log write
// cannot deadlock. Failures are ignored.
void write_crash_report(std::string_view description);

}  // namespace korvane
