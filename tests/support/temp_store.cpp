/*
 * Opens the real store in the environment's data directory and throws with the reason when that
 * fails.
 */
#include "support/temp_store.h"

#include <stdexcept>

#include "store/open_store.h"

namespace korvane::testing {

TempStore::TempStore() {
  auto opened = open_store(env_.data_dir());
  if (!opened) throw std::runtime_error("open_store: " + opened.error());
  store_ = std::move(*opened);
}

}  // namespace korvane::testing
