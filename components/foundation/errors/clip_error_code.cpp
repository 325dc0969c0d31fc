#include "components/foundation/errors/clip_error_code.h"

#include <fmt/format.h>

#include "components/base/text/display.h"

namespace vantorel::foundation::errors {

namespace {

struct CodeRow {
  std::string_view stable;
  std::string_view slug;
  ErrorCategory category;
  ErrorAction action;
  std::string_view message;
};

using C = ErrorCategory;
using A = ErrorAction;

// Indexed by ClipErrorCode.
constexpr std::array<CodeRow, kClipErrorCodeCount> kCodes{{
    {"timeout", "timeout", C::Connectivity, A::Retry, "The operation timed out."},
    {"peer_unreachable", "peer-unreachable", C::Connectivity, A::Retry,
     "Could not reach the nearby device."},
    {"server_unreachable", "server-unreachable", C::Connectivity, A::Retry,
     "Could not reach the cloud server."},
    {"tls_error", "tls-error", C::Connectivity, A::ContactSupport, "Secure connection failed."},
    {"not_signed_in", "not-signed-in", C::Auth, A::SignIn, "You are not signed in to cloud sync."},
    {"session_expired", "session-expired", C::Auth, A::None, "Your session expired; retrying."},
    {"auth_failed", "auth-failed", C::Auth, A::SignIn, "Authentication was rejected."},
    {"device_not_paired", "device-not-paired", C::Device, A::PairDevice,
     "This device is not paired."},
    {"peer_aborted", "peer-aborted", C::Device, A::None,
     "The sending device stopped the transfer."},
    {"item_too_large", "item-too-large", C::Storage, A::None, "This item is too large to sync."},
    {"quota_exceeded", "quota-exceeded", C::Storage, A::FreeUpSpace, "Cloud storage is full."},
    {"storage_backend_error", "storage-backend-error", C::Storage, A::Retry,
     "The cloud storage service reported an error."},
    {"corrupt_data", "corrupt-data", C::Data, A::ContactSupport, "The synced data is corrupt."},
    {"encrypted_no_password", "encrypted-no-password", C::Data, A::EnterPassword,
     "This item is encrypted; a password is required."},
    {"wrong_password", "wrong-password", C::Data, A::EnterPassword, "The password is incorrect."},
    {"serialization_error", "serialization-error", C::Data, A::ContactSupport,
     "Failed to read the synced data."},
    {"sync_in_progress", "sync-in-progress", C::Internal, A::None,
     "A sync is already in progress."},
    {"cancelled", "cancelled", C::Internal, A::None, "The sync was cancelled."},
    {"max_retries_exceeded", "max-retries-exceeded", C::Internal, A::Retry,
     "Sync failed after several retries."},
    {"not_supported", "not-supported", C::Internal, A::None, "This operation is not supported."},
    {"invalid_argument", "invalid-argument", C::Internal, A::ContactSupport, "Invalid request."},
    {"internal", "internal", C::Internal, A::ContactSupport, "An internal error occurred."},
    {"config_invalid", "config-invalid", C::Storage, A::EditConfig,
     "Cloud storage configuration is incomplete or invalid."},
    {"invalid_input", "invalid-input", C::Data, A::None, "The value you entered is not valid."},
    {"database_busy", "database-busy", C::Storage, A::Retry,
     "The local database is busy; please retry."},
}};

const CodeRow& row(ClipErrorCode code) { return kCodes[static_cast<std::size_t>(code)]; }

}  // namespace

const std::array<ClipErrorCode, kClipErrorCodeCount> kAllClipErrorCodes = [] {
  std::array<ClipErrorCode, kClipErrorCodeCount> all{};
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<ClipErrorCode>(i);
  return all;
}();

std::string_view debug_name(ErrorCategory category) {
  switch (category) {
    case ErrorCategory::Connectivity:
      return "Connectivity";
    case ErrorCategory::Auth:
      return "Auth";
    case ErrorCategory::Device:
      return "Device";
    case ErrorCategory::Storage:
      return "Storage";
    case ErrorCategory::Data:
      return "Data";
    case ErrorCategory::Permission:
      return "Permission";
    case ErrorCategory::Internal:
      return "Internal";
  }
  return "Internal";
}

std::string_view debug_name(ErrorAction action) {
  switch (action) {
    case ErrorAction::Retry:
      return "Retry";
    case ErrorAction::SignIn:
      return "SignIn";
    case ErrorAction::PairDevice:
      return "PairDevice";
    case ErrorAction::EnterPassword:
      return "EnterPassword";
    case ErrorAction::FreeUpSpace:
      return "FreeUpSpace";
    case ErrorAction::ContactSupport:
      return "ContactSupport";
    case ErrorAction::None:
      return "None";
    case ErrorAction::EditConfig:
      return "EditConfig";
  }
  return "None";
}

std::string_view stable_code(ClipErrorCode code) { return row(code).stable; }
std::string_view doc_slug(ClipErrorCode code) { return row(code).slug; }
std::string_view default_message(ClipErrorCode code) { return row(code).message; }
ErrorCategory category(ClipErrorCode code) { return row(code).category; }
ErrorAction action(ClipErrorCode code) { return row(code).action; }

UserErrorInfo info(ClipErrorCode code) {
  const auto& r = row(code);
  return UserErrorInfo{std::string(r.stable), std::string(r.slug), std::string(r.message),
                       r.category, r.action};
}

std::string UserErrorInfo::debug_string() const {
  return fmt::format(
      "UserErrorInfo {{ code: {}, category: {}, action: {}, doc_slug: {}, default_message: {} }}",
      base::text::debug_quote(code), debug_name(category), debug_name(action),
      base::text::debug_quote(doc_slug), base::text::debug_quote(default_message));
}

}  // namespace vantorel::foundation::errors
