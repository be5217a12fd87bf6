#pragma once
// The desktop's credential store (the Secret Service over D-Bus, through libsecret). An entry is
// found by two attributes, `service` and `account`, and lives in the default collection.
// Secret values are handed through and never appear in an error text.

#include <memory>
#include <optional>
#include <string>

#include "util/result.h"

namespace korvane {

// Why a write did not happen. `refused`: the service declined to keep the secret (its prompt
// was dismissed, there is no default collection, the collection is locked or gone), which the
// user can answer; otherwise the service failed. `detail` is the service's own text.
struct StoreFailure {
  bool refused = false;
  std::string detail;
};

class SecretServiceClient {
 public:
  // Connects to the Secret Service of the session bus and opens a transfer session. Fails with
  // the service's own message; never starts a bus of its own.
  static Result<std::unique_ptr<SecretServiceClient>> connect();
  ~SecretServiceClient();
  SecretServiceClient(const SecretServiceClient&) = delete;
  SecretServiceClient& operator=(const SecretServiceClient&) = delete;

  // The stored secret, or none when no entry exists.
  Result<std::optional<std::string>> lookup(const std::string& service, const std::string& account);
  // Writes the secret into the default collection, replacing an earlier one; answers none once
  // it is stored.
  [[nodiscard]] std::optional<StoreFailure> store(const std::string& service, const std::string& account,
                                                  const std::string& secret);
  // Removes the entry; a missing entry is not an error.
  Result<> clear(const std::string& service, const std::string& account);

 private:
  explicit SecretServiceClient(void* service) : service_(service) {}
  void* service_;  // SecretService*
};

}  // namespace korvane
