#pragma once
// The process-wide Trello context: where Trello lives, the transport of every request, the
// browser opener and whether the token lacks write permission.

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "trello/http_transport.h"

namespace korvane {

// Where Trello's REST API and web site live. Tests point both at loopback servers.
struct TrelloEndpoints {
  std::string api_root = "https://api.trello.com/1";
  std::string web_origin = "https://trello.com";
};

// Opens a URL in the user's browser; false when that failed.
using UrlOpener = std::function<bool(const std::string&)>;

class TrelloState {
 public:
  TrelloState(std::filesystem::path temp_dir, std::shared_ptr<HttpTransport> transport, UrlOpener url_opener,
              TrelloEndpoints endpoints = {})
      : temp_dir(std::move(temp_dir)),
        transport(std::move(transport)),
        url_opener(std::move(url_opener)),
        endpoints(std::move(endpoints)) {}

  const std::filesystem::path temp_dir;  // the base of the card plan folders
  const std::shared_ptr<HttpTransport> transport;
  const UrlOpener url_opener;
  const TrelloEndpoints endpoints;
  std::atomic<bool> write_permission_missing{false};
};

}  // namespace korvane
