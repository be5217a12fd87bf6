#pragma once
// Trello URLs read with libcurl's URL parser: the host rule that decides where the
// Authorization header may go, and the resolution of a redirect's Location.

#include <optional>
#include <string>

#include "trello/trello_state.h"

namespace korvane {

struct UrlParts {
  std::string scheme;  // lower case
  std::string host;    // lower case
  long port = 0;       // the scheme's default when none is written
  bool port_written = false;
  bool has_user = false;  // a user name or a password
  std::string path;
  std::string normalised;  // the whole URL as the parser writes it back
};

// The parts of an absolute http or https URL; none when it does not parse.
std::optional<UrlParts> parse_url(const std::string& url);

// `location` resolved against `base` (an absolute location replaces it); none when either
// does not parse or the result is not http(s).
std::optional<std::string> resolve_location(const std::string& base, const std::string& location);

// Whether the Authorization header may travel with a request to `url`: https, and the same
// host and port as Trello's API root or web site.
bool is_trello_host_url(const TrelloEndpoints& endpoints, const std::string& url);

}  // namespace korvane
