#include "store/store.h"

#include <exception>

#include "platform/user_identity.h"

namespace korvane {

Store::Store(std::filesystem::path file, std::unique_ptr<sqlite::Connection> db)
    : file_(std::move(file)), db_(std::move(db)), identity_(current_user_name) {}

std::optional<std::string> Store::current_identity() const {
  IdentityProvider provider;
  {
    std::lock_guard lock(identity_mutex_);
    provider = identity_;
  }
  return provider();
}

void Store::set_identity_provider(IdentityProvider provider) {
  std::lock_guard lock(identity_mutex_);
  identity_ = std::move(provider);
}

StoreLock::StoreLock(std::unique_lock<std::mutex> lock, sqlite::Connection* db, bool* poisoned)
    : lock_(std::move(lock)), db_(db), poisoned_(poisoned), exceptions_at_entry_(std::uncaught_exceptions()) {}

StoreLock::~StoreLock() {
  // Leaving the scope by an exception means the holder failed midway: the connection's state
  // (an open transaction, a half-read statement) can no longer be trusted.
  if (lock_.owns_lock() && std::uncaught_exceptions() > exceptions_at_entry_) *poisoned_ = true;
}

Result<StoreLock> lock_connection(Store& store) {
  std::unique_lock lock(store.mutex_);
  if (store.poisoned_) return Failure{kPoisonedStoreText};
  return StoreLock(std::move(lock), store.db_.get(), &store.poisoned_);
}

}  // namespace korvane
