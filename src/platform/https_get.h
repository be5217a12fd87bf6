#pragma once
// HTTPS downloads with libcurl: https only (also on redirects), a size cap, a total time
// limit, an abort when the transfer stalls, and an abort on request.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "util/result.h"

namespace korvane {

// Writes all `size` bytes of `data` to `fd`; answers 0, or the errno of the write that failed.
int write_all(int fd, const char* data, std::size_t size);

struct HttpsGetOptions {
  std::chrono::milliseconds total_limit{30000};
  std::chrono::milliseconds stall_limit{30000};  // no byte for this long ends the transfer
  std::uint64_t max_bytes = 64 * 1024;
  std::string accept;                            // the Accept header; empty: none
  std::optional<std::string> ca_file;            // trust this CA file instead of the system's
  const std::atomic<bool>* abort = nullptr;      // set: the transfer ends as soon as it can
  // How a download to a file writes each block it receives; tests stand in a disk that fills.
  std::function<int(int fd, const char* data, std::size_t size)> write_block = write_all;
};

struct HttpsAnswer {
  long status = 0;
  std::string body;  // empty when written to a file
};

// GETs `url` into memory. Fails with a text that names what went wrong (never a header's or
// body's content); a body over the cap fails.
Result<HttpsAnswer> https_get(const std::string& url, const HttpsGetOptions& options);

// What a download to a file came to, whether it succeeded or not: the bytes of the body it
// received (a block the file refused included), the length the server announced, and the errno
// of the write the file refused (0: none).
struct FileDownload {
  std::uint64_t received = 0;
  std::optional<std::uint64_t> announced;
  int write_error = 0;
};

// GETs `url` into `file` (created, or truncated). Fails as https_get does; then the file may
// hold part of the body and the caller removes it. `download` says what it came to.
Result<HttpsAnswer> https_get_to_file(const std::string& url, const std::filesystem::path& file, const HttpsGetOptions& options,
                                      FileDownload& download);

}  // namespace korvane
