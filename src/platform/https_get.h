#pragma once
// HTTPS downloads with libcurl: https only (also on redirects), a size cap, a total time
// limit, an abort when the transfer stalls, and an abort on request.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "util/result.h"

namespace korvane {

struct HttpsGetOptions {
  std::chrono::milliseconds total_limit{30000};
  std::chrono::milliseconds stall_limit{30000};  // no byte for this long ends the transfer
  std::uint64_t max_bytes = 64 * 1024;
  std::string accept;                            // the Accept header; empty: none
  std::optional<std::string> ca_file;            // trust this CA file instead of the system's
  const std::atomic<bool>* abort = nullptr;      // set: the transfer ends as soon as it can
};

struct HttpsAnswer {
  long status = 0;
  std::string body;  // empty when written to a file
};

// GETs `url` into memory. Fails with a text that names what went wrong (never a header's or
// body's content); a body over the cap fails.
Result<HttpsAnswer> https_get(const std::string& url, const HttpsGetOptions& options);

// GETs `url` into `file` (created, or truncated). Fails as https_get does; then the file may
// hold part of the body and the caller removes it.
Result<HttpsAnswer> https_get_to_file(const std::string& url, const std::filesystem::path& file, const HttpsGetOptions& options);

}  // namespace korvane
