/*
 * Takes URLs apart with libcurl's parser to tell where a redirect leads and whether a host may
 * receive the credentials. Parsing and redirect resolution each fill a fresh CURLU handle, owned
 * by a unique_ptr, and read it through read_parts, so a redirect target passes the same scheme
 * filter as a plain URL. The host rule then compares two such parses.
 */
#include "trello/trello_url.h"

#include <curl/curl.h>

#include <cctype>
#include <memory>

namespace korvane {
namespace {

using UrlHandle = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;

// curl_url_get allocates the text, so it is copied and released with curl_free. A part the URL
// lacks gives nullopt.
std::optional<std::string> part(CURLU* url, CURLUPart which, unsigned flags = 0) {
  char* text = nullptr;
  if (curl_url_get(url, which, &text, flags) != CURLUE_OK || text == nullptr) return std::nullopt;
  std::string value(text);
  curl_free(text);
  return value;
}

std::string lower(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::optional<UrlParts> read_parts(CURLU* url) {
  UrlParts parts;
  auto scheme = part(url, CURLUPART_SCHEME);
  auto host = part(url, CURLUPART_HOST);
  auto port = part(url, CURLUPART_PORT, CURLU_DEFAULT_PORT);
  auto whole = part(url, CURLUPART_URL, CURLU_NO_DEFAULT_PORT);
  if (!scheme || !host || !port || !whole) return std::nullopt;
  parts.scheme = lower(*scheme);
  if (parts.scheme != "http" && parts.scheme != "https") return std::nullopt;
  parts.host = lower(*host);
  try {
    parts.port = std::stol(*port);
  } catch (...) {
    return std::nullopt;
  }
  const long default_port = parts.scheme == "https" ? 443 : 80;
  // Compares numbers, not spelling: an https URL with :443 gives false, one with :8443 gives true.
  parts.port_written = parts.port != default_port;
  parts.has_user = part(url, CURLUPART_USER).has_value() || part(url, CURLUPART_PASSWORD).has_value();
  parts.path = part(url, CURLUPART_PATH).value_or("/");
  parts.normalised = *whole;
  return parts;
}

}  // namespace

std::optional<UrlParts> parse_url(const std::string& url) {
  UrlHandle handle(curl_url(), &curl_url_cleanup);
  if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return std::nullopt;
  return read_parts(handle.get());
}

std::optional<std::string> resolve_location(const std::string& base, const std::string& location) {
  UrlHandle handle(curl_url(), &curl_url_cleanup);
  if (!handle || curl_url_set(handle.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK) return std::nullopt;
  if (location.empty() || curl_url_set(handle.get(), CURLUPART_URL, location.c_str(), 0) != CURLUE_OK) return std::nullopt;
  auto parts = read_parts(handle.get());
  if (!parts) return std::nullopt;
  return parts->normalised;
}

bool is_trello_host_url(const TrelloEndpoints& endpoints, const std::string& url) {
  auto target = parse_url(url);
  if (!target || target->scheme != "https") return false;
  for (const std::string* origin : {&endpoints.api_root, &endpoints.web_origin}) {
    auto trusted = parse_url(*origin);
    // An origin configured with http never matches, whatever its host.
    if (trusted && trusted->scheme == "https" && trusted->host == target->host && trusted->port == target->port) return true;
  }
  return false;
}

}  // namespace korvane
