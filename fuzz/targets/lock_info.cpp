// The run-lock record another program writes: read strictly, and what is read writes back to
// a record that reads the same.
#include "fuzz_input.h"
#include "sidecar/lock_info.h"

using namespace korvane;

namespace {
bool same(const LockInfo& a, const LockInfo& b) {
  return a.same_identity(b) && a.cancel_requested == b.cancel_requested && a.cancel_ack_at == b.cancel_ack_at;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<LockInfo> info = parse_lock_info(text);
  if (!info) return 0;
  const std::optional<LockInfo> again = parse_lock_info(lock_info_json(*info));
  KORVANE_FUZZ_CHECK(again.has_value());
  KORVANE_FUZZ_CHECK(same(*info, *again));
  return 0;
}
