/*
 * Runs one blocking GET through libcurl and sends the body either to a string or to a descriptor.
 * Both public functions fill a Transfer and hand it to perform, which sets up a fresh handle; curl
 * then calls back into on_data and on_progress while it runs. on_data can only stop the transfer,
 * so it leaves the cause in the Transfer, and perform turns that into the failure text afterwards.
 * An HTTP error status such as 404 still counts as an answer, so callers must check the status.
 */
#include "platform/https_get.h"

#include "platform/owned_fd.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <mutex>

namespace korvane {
namespace {

struct Transfer {
  const HttpsGetOptions* options;
  // Null sends the body to fd instead.
  std::string* body = nullptr;
  int fd = -1;
  std::uint64_t received = 0;
  std::optional<std::uint64_t> announced;
  bool too_large = false;
  int write_error = 0;
};

std::size_t on_data(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  t->received += bytes;
  // Counted before storing, so the block that crosses the cap is not stored: with max_bytes at
  // 65536, a total of exactly 65536 passes and 65537 stops the transfer.
  if (t->received > t->options->max_bytes) {
    t->too_large = true;
    return 0;
  }
  if (t->body) {
    t->body->append(data, bytes);
  } else if ((t->write_error = t->options->write_block(t->fd, data, bytes)) != 0) {
    return 0;
  }
  return bytes;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  return t->options->abort && t->options->abort->load() ? 1 : 0;
}

void global_init_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

Result<HttpsAnswer> perform(const std::string& url, Transfer& transfer) {
  global_init_once();
  const HttpsGetOptions& options = *transfer.options;
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) return Failure{"não foi possível iniciar o cliente HTTP"};
  char error_text[CURL_ERROR_SIZE] = {};
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(options.total_limit.count()));
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.stall_limit.count()));
  // Below one byte a second for the stall limit: the transfer has stalled.
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  // Curl takes whole seconds here and 0 turns the check off, so 500 ms, which divides to 0,
  // becomes 1; 2500 ms becomes 2.
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, std::max(1L, static_cast<long>(options.stall_limit.count() / 1000)));
  // Refuses early when the server announces too long a body; on_data enforces the cap when no
  // length is announced.
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.max_bytes));
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_data);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
  // Curl calls on_progress only when this is 0.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_text);
  if (options.ca_file) curl_easy_setopt(c, CURLOPT_CAINFO, options.ca_file->c_str());
  struct curl_slist* headers = nullptr;
  if (!options.accept.empty()) headers = curl_slist_append(headers, ("Accept: " + options.accept).c_str());
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);

  const CURLcode code = curl_easy_perform(c);
  // Curl keeps only a pointer to the list, so it must live until the transfer has ended.
  curl_slist_free_all(headers);
  curl_off_t length = -1;
  if (curl_easy_getinfo(c, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0)
    transfer.announced = static_cast<std::uint64_t>(length);
  // The causes kept in the Transfer are tested before the curl code: when on_data returns 0, curl
  // reports just a general write error.
  if (transfer.too_large || code == CURLE_FILESIZE_EXCEEDED) return Failure{"resposta maior que o permitido"};
  if (transfer.write_error != 0) return Failure{"não foi possível gravar o download"};
  if (code == CURLE_ABORTED_BY_CALLBACK) return Failure{"interrompido"};
  if (code == CURLE_OPERATION_TIMEDOUT) return Failure{"tempo esgotado"};
  if (code != CURLE_OK) return Failure{error_text[0] ? std::string(error_text) : std::string(curl_easy_strerror(code))};
  HttpsAnswer answer;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &answer.status);
  return answer;
}

}  // namespace

int write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    // A write may take only part of the data, so the loop moves on by what was taken; one
    // interrupted by a signal before any byte is simply repeated.
    const ssize_t wrote = ::write(fd, data, size);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += wrote;
    size -= static_cast<std::size_t>(wrote);
  }
  return 0;
}

Result<HttpsAnswer> https_get(const std::string& url, const HttpsGetOptions& options) {
  std::string body;
  Transfer transfer{&options, &body};
  auto answer = perform(url, transfer);
  if (answer) answer->body = std::move(body);
  return answer;
}

Result<HttpsAnswer> https_get_to_file(const std::string& url, const std::filesystem::path& file, const HttpsGetOptions& options,
                                      FileDownload& download) {
  const OwnedFd out{::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)};
  if (out.fd < 0) return Failure{"não foi possível criar " + file.string()};
  Transfer transfer{&options, nullptr, out.fd};
  auto answer = perform(url, transfer);
  // Filled in on failure too, but left untouched when the file could not be opened.
  download = FileDownload{transfer.received, transfer.announced, transfer.write_error};
  return answer;
}

}  // namespace korvane
