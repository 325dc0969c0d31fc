#include "components/foundation/errors/clip_error_code.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace vantorel::foundation::errors {
namespace {

using C = ErrorCategory;
using A = ErrorAction;

struct Row {
  ClipErrorCode code;
  std::string stable;
  std::string slug;
  C category;
  A action;
  std::string message;
};

const Row kRows[] = {
    {ClipErrorCode::Timeout, "timeout", "timeout", C::Connectivity, A::Retry,
     "The operation timed out."},
    {ClipErrorCode::PeerUnreachable, "peer_unreachable", "peer-unreachable", C::Connectivity,
     A::Retry, "Could not reach the nearby device."},
    {ClipErrorCode::ServerUnreachable, "server_unreachable", "server-unreachable", C::Connectivity,
     A::Retry, "Could not reach the cloud server."},
    {ClipErrorCode::TlsError, "tls_error", "tls-error", C::Connectivity, A::ContactSupport,
     "Secure connection failed."},
    {ClipErrorCode::NotSignedIn, "not_signed_in", "not-signed-in", C::Auth, A::SignIn,
     "You are not signed in to cloud sync."},
    {ClipErrorCode::SessionExpired, "session_expired", "session-expired", C::Auth, A::None,
     "Your session expired; retrying."},
    {ClipErrorCode::AuthFailed, "auth_failed", "auth-failed", C::Auth, A::SignIn,
     "Authentication was rejected."},
    {ClipErrorCode::DeviceNotPaired, "device_not_paired", "device-not-paired", C::Device,
     A::PairDevice, "This device is not paired."},
    {ClipErrorCode::PeerAborted, "peer_aborted", "peer-aborted", C::Device, A::None,
     "The sending device stopped the transfer."},
    {ClipErrorCode::ItemTooLarge, "item_too_large", "item-too-large", C::Storage, A::None,
     "This item is too large to sync."},
    {ClipErrorCode::QuotaExceeded, "quota_exceeded", "quota-exceeded", C::Storage, A::FreeUpSpace,
     "Cloud storage is full."},
    {ClipErrorCode::StorageBackendError, "storage_backend_error", "storage-backend-error",
     C::Storage, A::Retry, "The cloud storage service reported an error."},
    {ClipErrorCode::CorruptData, "corrupt_data", "corrupt-data", C::Data, A::ContactSupport,
     "The synced data is corrupt."},
    {ClipErrorCode::EncryptedNoPassword, "encrypted_no_password", "encrypted-no-password", C::Data,
     A::EnterPassword, "This item is encrypted; a password is required."},
    {ClipErrorCode::WrongPassword, "wrong_password", "wrong-password", C::Data, A::EnterPassword,
     "The password is incorrect."},
    {ClipErrorCode::SerializationError, "serialization_error", "serialization-error", C::Data,
     A::ContactSupport, "Failed to read the synced data."},
    {ClipErrorCode::SyncInProgress, "sync_in_progress", "sync-in-progress", C::Internal, A::None,
     "A sync is already in progress."},
    {ClipErrorCode::Cancelled, "cancelled", "cancelled", C::Internal, A::None,
     "The sync was cancelled."},
    {ClipErrorCode::MaxRetriesExceeded, "max_retries_exceeded", "max-retries-exceeded", C::Internal,
     A::Retry, "Sync failed after several retries."},
    {ClipErrorCode::NotSupported, "not_supported", "not-supported", C::Internal, A::None,
     "This operation is not supported."},
    {ClipErrorCode::InvalidArgument, "invalid_argument", "invalid-argument", C::Internal,
     A::ContactSupport, "Invalid request."},
    {ClipErrorCode::Internal, "internal", "internal", C::Internal, A::ContactSupport,
     "An internal error occurred."},
    {ClipErrorCode::ConfigInvalid, "config_invalid", "config-invalid", C::Storage, A::EditConfig,
     "Cloud storage configuration is incomplete or invalid."},
    {ClipErrorCode::InvalidInput, "invalid_input", "invalid-input", C::Data, A::None,
     "The value you entered is not valid."},
    {ClipErrorCode::DatabaseBusy, "database_busy", "database-busy", C::Storage, A::Retry,
     "The local database is busy; please retry."},
};

TEST(ClipErrorCode, EveryCodeInOrderWithItsTexts) {
  ASSERT_EQ(std::size(kRows), kClipErrorCodeCount);
  for (std::size_t i = 0; i < kClipErrorCodeCount; ++i) {
    const auto& row = kRows[i];
    SCOPED_TRACE(row.stable);
    EXPECT_EQ(static_cast<std::size_t>(row.code), i);
    EXPECT_EQ(kAllClipErrorCodes[i], row.code);
    EXPECT_EQ(stable_code(row.code), row.stable);
    EXPECT_EQ(doc_slug(row.code), row.slug);
    EXPECT_EQ(category(row.code), row.category);
    EXPECT_EQ(action(row.code), row.action);
    EXPECT_EQ(default_message(row.code), row.message);
    EXPECT_EQ(info(row.code),
              (UserErrorInfo{row.stable, row.slug, row.message, row.category, row.action}));
  }
}

TEST(ClipErrorCode, SlugIsTheStableCodeWithHyphens) {
  std::set<std::string_view> seen;
  for (const auto code : kAllClipErrorCodes) {
    std::string slug(stable_code(code));
    std::replace(slug.begin(), slug.end(), '_', '-');
    EXPECT_EQ(doc_slug(code), slug);
    EXPECT_TRUE(seen.insert(stable_code(code)).second) << "duplicate " << stable_code(code);
  }
}

TEST(ClipErrorCode, NoCodeMapsToPermission) {
  for (const auto code : kAllClipErrorCodes) EXPECT_NE(category(code), C::Permission);
}

TEST(ClipErrorCode, InfoOfInvalidInputAndConfigInvalid) {
  const auto invalid_input = info(ClipErrorCode::InvalidInput);
  EXPECT_EQ(invalid_input.category, C::Data);
  EXPECT_EQ(invalid_input.action, A::None);
  const auto config_invalid = info(ClipErrorCode::ConfigInvalid);
  EXPECT_EQ(config_invalid.category, C::Storage);
  EXPECT_EQ(config_invalid.action, A::EditConfig);
}

TEST(ErrorCategoryAndAction, DebugNamesAreTheEnumeratorNames) {
  const std::pair<C, std::string_view> categories[] = {
      {C::Connectivity, "Connectivity"}, {C::Auth, "Auth"}, {C::Device, "Device"},
      {C::Storage, "Storage"},           {C::Data, "Data"}, {C::Permission, "Permission"},
      {C::Internal, "Internal"}};
  for (const auto& [category, name] : categories) EXPECT_EQ(debug_name(category), name);
  const std::pair<A, std::string_view> actions[] = {{A::Retry, "Retry"},
                                                    {A::SignIn, "SignIn"},
                                                    {A::PairDevice, "PairDevice"},
                                                    {A::EnterPassword, "EnterPassword"},
                                                    {A::FreeUpSpace, "FreeUpSpace"},
                                                    {A::ContactSupport, "ContactSupport"},
                                                    {A::None, "None"},
                                                    {A::EditConfig, "EditConfig"}};
  for (const auto& [action, name] : actions) EXPECT_EQ(debug_name(action), name);
}

TEST(UserErrorInfo, DebugFormListsTheFieldsInItsOwnOrder) {
  EXPECT_EQ(info(ClipErrorCode::Timeout).debug_string(),
            "UserErrorInfo { code: \"timeout\", category: Connectivity, action: Retry, doc_slug: "
            "\"timeout\", default_message: \"The operation timed out.\" }");
}

}  // namespace
}  // namespace vantorel::foundation::errors
