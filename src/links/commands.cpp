// Opening the product's own web pages in the user's browser; any other address is refused.
#include "app/configuration.h"
#include "commands/all_commands.h"
#include "platform/external_browser.h"
#include "shell/recorded_effects.h"

namespace korvane {
namespace {

// Exact text comparison: a trailing '/', another letter case or a query is another address.
bool allowed_url(const std::string& url) {
  const SiteSettings& site = app_configuration().site;
  return url == site.home || url == site.download || url == site.documentation;
}

CommandAnswer korvane_open_url(CommandContext& c) {
  const std::string& url = c.text("url");
  if (!allowed_url(url)) return CommandAnswer::error("invalid_url: endereço fora da lista permitida");
  if (auto recorder = c.state<RecordedEffects>()) {
    recorder->opened(url);
    return CommandAnswer::null();
  }
  if (!open_in_browser(url)) return CommandAnswer::error("open_failed: não foi possível abrir o navegador");
  return CommandAnswer::null();
}

}  // namespace

std::vector<CommandSpec> links_commands() {
  using namespace param;
  return {
      {"korvane_open_url", CommandMode::Async, {text("url")}, korvane_open_url},
  };
}

}  // namespace korvane
