// The core's standard output: bytes cut into arbitrary chunks, framed into lines, and each
// line handled as the core link handles it (books about running work, events to windows).
// The first byte sets the chunk size, the second a small line cap (or the default).
#include "fuzz_input.h"
#include "sidecar/core_events.h"
#include "sidecar/line_framer.h"
#include "support/stand_in_core.h"

using namespace korvane;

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

  testing::StandInCore core(false);
  for (const std::string& line : lines) handle_core_line(core.harness().app(), line);
  core.harness().shell().drain_main();
  return 0;
}
