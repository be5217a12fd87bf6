#include "platform/secret_service.h"

#include <libsecret/secret.h>

#include "platform/session_bus.h"

namespace korvane {
namespace {

// Matches items by their attributes only, so entries written by other tools with the same
// attributes are found too.
const SecretSchema* entry_schema() {
  static const SecretSchema schema = {
      "com.korvane.app.Credential",
      SECRET_SCHEMA_DONT_MATCH_NAME,
      {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"account", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
  };
  return &schema;
}

GHashTable* entry_attributes(const std::string& service, const std::string& account) {
  GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
  g_hash_table_insert(attributes, const_cast<char*>("service"), const_cast<char*>(service.c_str()));
  g_hash_table_insert(attributes, const_cast<char*>("account"), const_cast<char*>(account.c_str()));
  return attributes;
}

std::string take_message(GError* error) {
  std::string text = error && error->message ? error->message : "erro desconhecido";
  if (error) g_error_free(error);
  return text;
}

// A write the store declined rather than failed at. libsecret ends a dismissed prompt (to
// create or unlock the default collection) with no error at all; the store answers "locked"
// or "no such object" when the collection cannot take the item, and a bus object that is not
// there (the "default" alias leading to a keyring that was never created) comes back as an
// unknown method or object.
StoreFailure store_failure(GError* error) {
  if (error == nullptr) return {true, "o pedido do chaveiro foi dispensado"};
  const bool refused = g_error_matches(error, SECRET_ERROR, SECRET_ERROR_IS_LOCKED) ||
                       g_error_matches(error, SECRET_ERROR, SECRET_ERROR_NO_SUCH_OBJECT) ||
                       g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD) ||
                       g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT);
  return {refused, take_message(error)};
}

}  // namespace

Result<std::unique_ptr<SecretServiceClient>> SecretServiceClient::connect() {
  if (!session_bus_known()) return Failure{"nenhum barramento de sessão D-Bus"};
  GError* error = nullptr;
  SecretService* service = secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
  if (service == nullptr) return Failure{take_message(error)};
  return std::unique_ptr<SecretServiceClient>(new SecretServiceClient(service));
}

SecretServiceClient::~SecretServiceClient() { g_object_unref(static_cast<SecretService*>(service_)); }

Result<std::optional<std::string>> SecretServiceClient::lookup(const std::string& service, const std::string& account) {
  GHashTable* attributes = entry_attributes(service, account);
  GError* error = nullptr;
  SecretValue* value = secret_service_lookup_sync(static_cast<SecretService*>(service_), entry_schema(), attributes, nullptr, &error);
  g_hash_table_unref(attributes);
  if (error != nullptr) return Failure{take_message(error)};
  if (value == nullptr) return std::optional<std::string>();
  gsize length = 0;
  const gchar* bytes = secret_value_get(value, &length);
  std::string secret(bytes, length);
  secret_value_unref(value);
  return std::optional<std::string>(std::move(secret));
}

std::optional<StoreFailure> SecretServiceClient::store(const std::string& service, const std::string& account,
                                                       const std::string& secret) {
  GHashTable* attributes = entry_attributes(service, account);
  SecretValue* value = secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain");
  const std::string label = service + " (" + account + ")";
  GError* error = nullptr;
  const bool stored = secret_service_store_sync(static_cast<SecretService*>(service_), entry_schema(), attributes,
                                                SECRET_COLLECTION_DEFAULT, label.c_str(), value, nullptr, &error);
  secret_value_unref(value);
  g_hash_table_unref(attributes);
  if (!stored) return store_failure(error);
  return std::nullopt;
}

Result<> SecretServiceClient::clear(const std::string& service, const std::string& account) {
  GHashTable* attributes = entry_attributes(service, account);
  GError* error = nullptr;
  secret_service_clear_sync(static_cast<SecretService*>(service_), entry_schema(), attributes, nullptr, &error);
  g_hash_table_unref(attributes);
  // Answers false both for "nothing matched" and for a failure; only the error tells them apart.
  if (error != nullptr) return Failure{take_message(error)};
  return {};
}

}  // namespace korvane
