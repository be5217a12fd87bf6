// The dashboard's dataset command.
#include "commands/all_commands.h"
#include "store/metrics_dataset.h"
#include "store/store.h"

namespace korvane {
namespace {

CommandAnswer metrics_dataset_body(CommandContext& c) {
  // The record is fetched by name, so "query" must match the parameter's name in the command table
  // below.
  auto dataset = metrics_dataset(*c.state<Store>(), c.record<MetricsQuery>("query"));
  if (!dataset) return CommandAnswer::error(dataset.error());
  // The dataset is already finished JSON text, so it is moved into the answer without being parsed
  // again.
  return CommandAnswer{CommandAnswer::Kind::Json, std::move(*dataset)};
}

}  // namespace

std::vector<CommandSpec> metrics_commands() {
  using namespace param;
  return {
      {"metrics_dataset", CommandMode::Async, {state<Store>("store", "Store"), record<MetricsQuery>("query", "MetricsQuery")}, metrics_dataset_body},
  };
}

}  // namespace korvane
