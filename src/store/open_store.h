#pragma once
// Opening the store at start-up: the database file in the data directory, its pragmas, and the
// migration to the current schema.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

#include "store/store.h"
#include "util/result.h"

namespace korvane {

inline constexpr const char* kDatabaseFileName = "korvane.sqlite";

// Creates the data directory with every missing parent; the folder this call creates is private
// to the user. Fails with "não foi possível criar <dir>: <reason>".
Result<> create_data_dir(const std::filesystem::path& dir);

// Creates `data_dir` when missing, opens `korvane.sqlite` in it (WAL, busy timeout 5000 ms,
// foreign keys on) and migrates it. Answers the store to register as the state `store`, or the
// one text that ends start-up; no partial store is ever answered.
Result<std::shared_ptr<Store>> open_store(const std::filesystem::path& data_dir);

// Runs `attempt` until it succeeds, fails for another reason, or `deadline` passes: a failure
// whose text says the database is locked or a column already exists (another connection is at
// work on the same file) is retried every 20 ms.
Result<> retry_while_contended(std::chrono::steady_clock::time_point deadline, const std::function<Result<>()>& attempt);

}  // namespace korvane
