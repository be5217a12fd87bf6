// Trello's answers: a scripted transport answers each request with a status, a Location and
// a body taken from the input, and the reads follow redirects and parse bodies exactly as the
// commands do; then the reply records, the board's assembly, the move history's actions and
// timestamps, and URL parsing with the host rule of the Authorization header.
//
// Input: a mode byte, then for each answer a status byte, the Location text up to a line feed
// (empty: none) and the body up to a NUL.
#include "fuzz_input.h"
#include "shell/app_handle.h"
#include "trello/api_records.h"
#include "trello/board_moves.h"
#include "trello/http_transport.h"
#include "trello/trello_client.h"
#include "trello/trello_state.h"
#include "trello/trello_url.h"

using namespace korvane;

namespace {

// 401 is left out: it removes the stored token, which needs the desktop's credential store.
constexpr std::uint16_t kStatuses[] = {200, 200, 200, 201, 204, 301, 302, 303, 307, 308, 400, 403, 404, 429, 500, 503};

class ScriptedTransport : public HttpTransport {
 public:
  explicit ScriptedTransport(fuzz::FuzzInput& input) : input_(input) {}
  Result<TransportResponse> send(const TransportRequest& request) override {
    if (input_.empty()) return Failure{std::string(kTransportConnect)};
    TransportResponse response;
    response.status = kStatuses[input_.byte() % std::size(kStatuses)];
    const std::string_view location = input_.until('\n');
    if (!location.empty()) response.location = std::string(location);
    const std::string_view body = input_.until('\0');
    if (!request.wants_body(response.status)) return response;
    if (request.sink) {
      for (std::size_t at = 0; at < body.size(); at += 7)
        if (!request.sink(body.substr(at, 7))) {
          response.body_problem = BodyProblem::Refused;
          break;
        }
    } else {
      response.body = std::string(body);
    }
    return response;
  }

 private:
  fuzz::FuzzInput& input_;
};

std::optional<nlohmann::json> get(TrelloState& state, const std::string& path) {
  auto read = trello_get_json(state, path, "OAuth oauth_consumer_key=\"k\", oauth_token=\"t\"");
  if (!read) return std::nullopt;
  return *read;
}

template <class Read>
void refused_as_bad_reply(Read read) {
  try {
    read();
  } catch (const BadReply&) {
  }
}

void urls(fuzz::FuzzInput& input, const TrelloEndpoints& endpoints) {
  const std::string base(input.until('\n'));
  const std::string location(input.rest());
  if (const auto parts = parse_url(base)) KORVANE_FUZZ_CHECK(parts->scheme == "http" || parts->scheme == "https");
  if (const auto resolved = resolve_location(base, location)) {
    KORVANE_FUZZ_CHECK(parse_url(*resolved).has_value());
    (void)is_trello_host_url(endpoints, *resolved);
  }
  (void)is_trello_host_url(endpoints, base);
  (void)trello_timestamp(location);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  const std::uint8_t mode = input.byte() % 4;
  auto transport = std::make_shared<ScriptedTransport>(input);
  TrelloState state("/nonexistent", transport, [](const std::string&) { return false; });
  switch (mode) {
    case 0: (void)trello_card_fetch(state, "OAuth oauth_consumer_key=\"k\", oauth_token=\"t\"", "/cards/abc"); break;
    case 1: {
      const auto lists = get(state, "/boards/b/lists");
      const auto cards = get(state, "/boards/b/cards");
      const auto members = get(state, "/boards/b/members");
      if (lists && cards && members) refused_as_bad_reply([&] { (void)json_text(board_assemble(*lists, *cards, *members)); });
      break;
    }
    case 2:
      if (const auto actions = get(state, "/boards/b/actions"); actions && actions->is_array())
        for (const auto& action : *actions)
          refused_as_bad_reply([&] {
            if (auto move = classify_move(action)) (void)json_text(*move);
          });
      break;
    case 3: urls(input, state.endpoints); break;
  }
  return 0;
}
