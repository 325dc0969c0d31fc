#include "components/foundation/errors/clip_error_code.h"

#include <fmt/format.h>

#include "components/base/error/kind_table.h"
#include "components/base/text/display.h"

namespace vantorel::foundation::errors {

namespace {

struct CodeRow {
  ClipErrorCode kind;
  std::string_view name;  // the stable code
  std::string_view slug;
  ErrorCategory category;
  ErrorAction action;
  std::string_view message;
};

using C = ErrorCategory;
using A = ErrorAction;
using K = ClipErrorCode;

constexpr base::error::KindTable<ClipErrorCode, ClipErrorCode::DatabaseBusy, CodeRow> kCodes{{
    {K::Timeout, "timeout", "timeout", C::Connectivity, A::Retry, "The operation timed out."},
    {K::PeerUnreachable, "peer_unreachable", "peer-unreachable", C::Connectivity, A::Retry,
     "Could not reach the nearby device."},
    {K::ServerUnreachable, "server_unreachable", "server-unreachable", C::Connectivity, A::Retry,
     "Could not reach the cloud server."},
    {K::TlsError, "tls_error", "tls-error", C::Connectivity, A::ContactSupport,
     "Secure connection failed."},
    {K::NotSignedIn, "not_signed_in", "not-signed-in", C::Auth, A::SignIn,
     "You are not signed in to cloud sync."},
    {K::SessionExpired, "session_expired", "session-expired", C::Auth, A::None,
     "Your session expired; retrying."},
    {K::AuthFailed, "auth_failed", "auth-failed", C::Auth, A::SignIn,
     "Authentication was rejected."},
    {K::DeviceNotPaired, "device_not_paired", "device-not-paired", C::Device, A::PairDevice,
     "This device is not paired."},
    {K::PeerAborted, "peer_aborted", "peer-aborted", C::Device, A::None,
     "The sending device stopped the transfer."},
    {K::ItemTooLarge, "item_too_large", "item-too-large", C::Storage, A::None,
     "This item is too large to sync."},
    {K::QuotaExceeded, "quota_exceeded", "quota-exceeded", C::Storage, A::FreeUpSpace,
     "Cloud storage is full."},
    {K::StorageBackendError, "storage_backend_error", "storage-backend-error", C::Storage, A::Retry,
     "The cloud storage service reported an error."},
    {K::CorruptData, "corrupt_data", "corrupt-data", C::Data, A::ContactSupport,
     "The synced data is corrupt."},
    {K::EncryptedNoPassword, "encrypted_no_password", "encrypted-no-password", C::Data,
     A::EnterPassword, "This item is encrypted; a password is required."},
    {K::WrongPassword, "wrong_password", "wrong-password", C::Data, A::EnterPassword,
     "The password is incorrect."},
    {K::SerializationError, "serialization_error", "serialization-error", C::Data,
     A::ContactSupport, "Failed to read the synced data."},
    {K::SyncInProgress, "sync_in_progress", "sync-in-progress", C::Internal, A::None,
     "A sync is already in progress."},
    {K::Cancelled, "cancelled", "cancelled", C::Internal, A::None, "The sync was cancelled."},
    {K::MaxRetriesExceeded, "max_retries_exceeded", "max-retries-exceeded", C::Internal, A::Retry,
     "Sync failed after several retries."},
    {K::NotSupported, "not_supported", "not-supported", C::Internal, A::None,
     "This operation is not supported."},
    {K::InvalidArgument, "invalid_argument", "invalid-argument", C::Internal, A::ContactSupport,
     "Invalid request."},
    {K::Internal, "internal", "internal", C::Internal, A::ContactSupport,
     "An internal error occurred."},
    {K::ConfigInvalid, "config_invalid", "config-invalid", C::Storage, A::EditConfig,
     "Cloud storage configuration is incomplete or invalid."},
    {K::InvalidInput, "invalid_input", "invalid-input", C::Data, A::None,
     "The value you entered is not valid."},
    {K::DatabaseBusy, "database_busy", "database-busy", C::Storage, A::Retry,
     "The local database is busy; please retry."},
}};

static_assert(kCodes.size() == kClipErrorCodeCount);

const CodeRow& row(ClipErrorCode code) { return kCodes[code]; }

constexpr base::error::KindTable<ErrorCategory, ErrorCategory::Internal> kCategories{{
    {C::Connectivity, "Connectivity"},
    {C::Auth, "Auth"},
    {C::Device, "Device"},
    {C::Storage, "Storage"},
    {C::Data, "Data"},
    {C::Permission, "Permission"},
    {C::Internal, "Internal"},
}};

constexpr base::error::KindTable<ErrorAction, ErrorAction::EditConfig> kActions{{
    {A::Retry, "Retry"},
    {A::SignIn, "SignIn"},
    {A::PairDevice, "PairDevice"},
    {A::EnterPassword, "EnterPassword"},
    {A::FreeUpSpace, "FreeUpSpace"},
    {A::ContactSupport, "ContactSupport"},
    {A::None, "None"},
    {A::EditConfig, "EditConfig"},
}};

}  // namespace

const std::array<ClipErrorCode, kClipErrorCodeCount> kAllClipErrorCodes = [] {
  std::array<ClipErrorCode, kClipErrorCodeCount> all{};
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<ClipErrorCode>(i);
  return all;
}();

std::string_view debug_name(ErrorCategory category) { return kCategories.name(category); }

std::string_view debug_name(ErrorAction action) { return kActions.name(action); }

std::string_view stable_code(ClipErrorCode code) { return row(code).name; }
std::string_view doc_slug(ClipErrorCode code) { return row(code).slug; }
std::string_view default_message(ClipErrorCode code) { return row(code).message; }
ErrorCategory category(ClipErrorCode code) { return row(code).category; }
ErrorAction action(ClipErrorCode code) { return row(code).action; }

UserErrorInfo info(ClipErrorCode code) {
  const auto& r = row(code);
  return UserErrorInfo{std::string(r.name), std::string(r.slug), std::string(r.message), r.category,
                       r.action};
}

std::string UserErrorInfo::debug_string() const {
  return fmt::format(
      "UserErrorInfo {{ code: {}, category: {}, action: {}, doc_slug: {}, default_message: {} }}",
      base::text::debug_quote(code), debug_name(category), debug_name(action),
      base::text::debug_quote(doc_slug), base::text::debug_quote(default_message));
}

}  // namespace vantorel::foundation::errors
