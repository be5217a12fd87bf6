// The core's standard output: bytes cut into arbitrary chunks, framed into lines, and each
// line handled as the core link handles it (books about running work, events to windows).
// The first byte sets the chunk size, the second a small line cap (or the default).
#include "fuzz_input.h"
#include "lifecycle/lifecycle_state.h"
#include "sidecar/core_events.h"
#include "sidecar/line_framer.h"
#include "sidecar/sidecar_state.h"
#include "support/command_harness.h"
#include "support/temp_env.h"
#include "trello/automation_feed.h"
#include "worktree/worktree_executions.h"

using namespace korvane;

namespace {

// The books the core's lines update, fresh for each input; no core is started.
struct Books {
  testing::CommandHarness harness{std::vector<CommandSpec>{}};
  explicit Books(const testing::TempEnv& env) {
    harness.add_state(std::make_shared<SidecarState>((env.root() / "harness").string(), env.data_dir().string()));
    harness.add_state(std::make_shared<LifecycleState>());
    harness.add_state(std::make_shared<AutomationFeed>());
    harness.add_state(std::make_shared<WorktreeExecutions>());
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  const std::size_t step = 1 + input.byte() % 64;
  const std::uint8_t cap_choice = input.byte();
  const std::size_t cap = cap_choice % 2 == 0 ? LineFramer::kDefaultCap : 8 + cap_choice;
  const std::string_view bytes = input.rest();

  LineFramer framer(cap);
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < bytes.size(); at += step) (void)framer.feed(bytes.substr(at, step), lines);
  if (std::string last = framer.finish(); !last.empty()) lines.push_back(std::move(last));

  LineFramer whole(cap);
  std::vector<std::string> at_once;
  (void)whole.feed(bytes, at_once);
  if (std::string last = whole.finish(); !last.empty()) at_once.push_back(std::move(last));
  if (cap == LineFramer::kDefaultCap) KORVANE_FUZZ_CHECK(lines == at_once);
  // The last line, ended by the core's exit, follows the rule of a line ended by a line feed.
  LineFramer fed(cap);
  std::vector<std::string> ended_by_feed;
  (void)fed.feed(std::string(bytes) + "\n", ended_by_feed);
  if (cap == LineFramer::kDefaultCap) KORVANE_FUZZ_CHECK(ended_by_feed == at_once);

  static const testing::TempEnv env;
  Books books(env);
  for (const std::string& line : lines) handle_core_line(books.harness.app(), line);
  books.harness.shell().drain_main();
  return 0;
}
