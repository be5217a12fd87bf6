#pragma once
// A store of its own for one test: an isolated environment (TempEnv) with the real database
// opened and migrated in its data directory.

#include <memory>

#include "store/store.h"
#include "support/temp_env.h"

namespace korvane::testing {

class TempStore {
 public:
  TempStore();

  TempEnv& env() { return env_; }
  Store& store() { return *store_; }
  const std::shared_ptr<Store>& shared() const { return store_; }

 private:
  TempEnv env_;
  std::shared_ptr<Store> store_;
};

}  // namespace korvane::testing
