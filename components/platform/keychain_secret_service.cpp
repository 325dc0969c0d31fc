#include "components/platform/keychain_secret_service.h"

#include <libsecret/secret.h>

#include <cstdlib>
#include <filesystem>

#include "components/base/error/try.h"
#include "components/base/text/utf8.h"

namespace vantorel::platform {
namespace {

// Items carry the schema name plus these three attributes; the domain is always written out, so
// an item made without one and an item made for "User" are the same item.
const SecretSchema kSchema = {
    "app.vantorel.GenericPassword",
    SECRET_SCHEMA_NONE,
    {
        {"domain", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
    },
};

struct ErrorDeleter {
  void operator()(GError* e) const { g_error_free(e); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorDeleter>;

struct TableDeleter {
  void operator()(GHashTable* t) const { g_hash_table_unref(t); }
};
using TablePtr = std::unique_ptr<GHashTable, TableDeleter>;

struct ValueDeleter {
  void operator()(SecretValue* v) const { secret_value_unref(v); }
};
using ValuePtr = std::unique_ptr<SecretValue, ValueDeleter>;

// The table borrows the strings of `id`, which outlives every call that uses it.
TablePtr attributes_of(const KeychainItemId& id, const std::string& domain) {
  GHashTable* t = g_hash_table_new(g_str_hash, g_str_equal);
  g_hash_table_insert(t, const_cast<char*>("domain"), const_cast<char*>(domain.c_str()));
  g_hash_table_insert(t, const_cast<char*>("service"), const_cast<char*>(id.service.c_str()));
  g_hash_table_insert(t, const_cast<char*>("account"), const_cast<char*>(id.account.c_str()));
  return TablePtr(t);
}

KeychainError error_of(GError* raw) {
  ErrorPtr error(raw);
  std::string message = error && error->message ? error->message : "unknown failure";
  if (!error) return {KeychainError::Kind::Other, message};
  if (g_error_matches(error.get(), SECRET_ERROR, SECRET_ERROR_IS_LOCKED) ||
      g_error_matches(error.get(), G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
      g_error_matches(error.get(), G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER) ||
      g_error_matches(error.get(), G_DBUS_ERROR, G_DBUS_ERROR_ACCESS_DENIED) ||
      g_error_matches(error.get(), G_DBUS_ERROR, G_DBUS_ERROR_AUTH_FAILED) ||
      g_error_matches(error.get(), G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY) ||
      g_error_matches(error.get(), G_DBUS_ERROR, G_DBUS_ERROR_TIMEOUT) ||
      g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CLOSED)) {
    return {KeychainError::Kind::NoStorageAccess, message};
  }
  return {KeychainError::Kind::PlatformFailure, message};
}

// GLib would otherwise try to autolaunch a bus through X11; only an existing bus counts.
bool session_bus_configured() {
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) {
    return true;
  }
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::error_code ec;
  return runtime && *runtime && std::filesystem::exists(std::filesystem::path(runtime) / "bus", ec);
}

}  // namespace

struct SecretServiceKeychain::Impl {
  SecretService* service = nullptr;
};

std::expected<std::shared_ptr<SecretServiceKeychain>, KeychainError>
SecretServiceKeychain::connect() {
  if (!session_bus_configured()) {
    return std::unexpected(KeychainError{KeychainError::Kind::NoStorageAccess,
                                         "no session bus to reach a Secret Service"});
  }
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) return std::unexpected(error_of(error));
  // GLib ends the whole process when its session bus goes away; losing the keychain must not
  // take the application down with it.
  g_dbus_connection_set_exit_on_close(bus, FALSE);
  g_object_unref(bus);
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
  if (!service) return std::unexpected(error_of(error));
  auto impl = std::make_unique<Impl>();
  impl->service = service;
  return std::shared_ptr<SecretServiceKeychain>(new SecretServiceKeychain(std::move(impl)));
}

SecretServiceKeychain::SecretServiceKeychain(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

SecretServiceKeychain::~SecretServiceKeychain() {
  if (impl_ && impl_->service) g_object_unref(impl_->service);
}

std::expected<std::optional<std::string>, KeychainError>
SecretServiceKeychain::find_generic_password(const KeychainItemId& id) {
  VANTOREL_TRY(validate_item_id(id));
  const std::string domain(id.effective_domain());
  auto attributes = attributes_of(id, domain);
  std::lock_guard lock(mutex_);
  GError* error = nullptr;
  ValuePtr value(
      secret_service_lookup_sync(impl_->service, &kSchema, attributes.get(), nullptr, &error));
  if (error) return std::unexpected(error_of(error));
  if (!value) return std::optional<std::string>{};
  gsize length = 0;
  const gchar* data = secret_value_get(value.get(), &length);
  const base::ByteView bytes(reinterpret_cast<const std::uint8_t*>(data), length);
  if (auto bad = base::text::validate_utf8(bytes)) {
    return std::unexpected(KeychainError{KeychainError::Kind::BadEncoding, bad->to_string()});
  }
  return std::optional<std::string>{std::string(base::as_chars(bytes))};
}

std::expected<void, KeychainError> SecretServiceKeychain::set_generic_password(
    const KeychainItemId& id, std::string_view secret) {
  VANTOREL_TRY(validate_item_id(id));
  const std::string domain(id.effective_domain());
  auto attributes = attributes_of(id, domain);
  const std::string label = id.service + " (" + id.account + ")";
  ValuePtr value(secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain"));
  std::lock_guard lock(mutex_);
  GError* error = nullptr;
  // Storing with the same attributes replaces the secret of an existing item.
  if (!secret_service_store_sync(impl_->service, &kSchema, attributes.get(),
                                 SECRET_COLLECTION_DEFAULT, label.c_str(), value.get(), nullptr,
                                 &error)) {
    return std::unexpected(error_of(error));
  }
  return {};
}

std::expected<bool, KeychainError> SecretServiceKeychain::delete_generic_password(
    const KeychainItemId& id) {
  VANTOREL_TRY(validate_item_id(id));
  const std::string domain(id.effective_domain());
  auto attributes = attributes_of(id, domain);
  std::lock_guard lock(mutex_);
  GError* error = nullptr;
  const gboolean removed =
      secret_service_clear_sync(impl_->service, &kSchema, attributes.get(), nullptr, &error);
  if (error) return std::unexpected(error_of(error));
  return removed != FALSE;
}

}  // namespace vantorel::platform
