/*
 * Builds the process-wide Trello context from a libcurl transport, the runtime folder and the
 * browser opener, and adds it to the app's states only when none is there, so a state registered
 * earlier wins.
 */
#include "trello/trello_setup.h"

#include "platform/external_browser.h"
#include "platform/user_dirs.h"

namespace korvane {

std::shared_ptr<TrelloState> make_trello_state(TrelloEndpoints endpoints, std::chrono::milliseconds limit,
                                               std::optional<std::filesystem::path> ca_file) {
  auto transport = std::make_shared<CurlTransport>(CurlTransportOptions{limit, std::move(ca_file)});
  return std::make_shared<TrelloState>(user_runtime_dir(), std::move(transport), open_in_browser, std::move(endpoints));
}

void register_trello_state(AppHandle& app) {
  if (app.state<TrelloState>()) return;
  app.states().add(make_trello_state(TrelloEndpoints{}, std::chrono::seconds(15), std::nullopt));
}

}  // namespace korvane
