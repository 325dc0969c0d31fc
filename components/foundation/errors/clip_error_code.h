#pragma once

// The stable error codes the user interface sees. Every failure of the core library maps to one
// of 25 codes; a code has a snake_case stable string (written into structured logs as `code`
// and sent with sync and transfer reports) and a user-facing description: a kebab-case
// documentation slug, an English default message, a category and a suggested action. The
// strings are a contract with the user interface and with stored logs: they never change.
//
// Everything here is a constant or a pure function; thread-safe.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vantorel::foundation::errors {

enum class ErrorCategory { Connectivity, Auth, Device, Storage, Data, Permission, Internal };

enum class ErrorAction {
  Retry,
  SignIn,
  PairDevice,
  EnterPassword,
  FreeUpSpace,
  ContactSupport,
  None,
  EditConfig,
};

// The enumerator's name ("Connectivity", "EditConfig", ...).
std::string_view debug_name(ErrorCategory category);
std::string_view debug_name(ErrorAction action);

enum class ClipErrorCode : std::uint8_t {
  Timeout,
  PeerUnreachable,
  ServerUnreachable,
  TlsError,
  NotSignedIn,
  SessionExpired,
  AuthFailed,
  DeviceNotPaired,
  PeerAborted,
  ItemTooLarge,
  QuotaExceeded,
  StorageBackendError,
  CorruptData,
  EncryptedNoPassword,
  WrongPassword,
  SerializationError,
  SyncInProgress,
  Cancelled,
  MaxRetriesExceeded,
  NotSupported,
  InvalidArgument,
  Internal,
  ConfigInvalid,
  InvalidInput,
  DatabaseBusy,
};

inline constexpr std::size_t kClipErrorCodeCount = 25;

// Every code, in declaration order.
extern const std::array<ClipErrorCode, kClipErrorCodeCount> kAllClipErrorCodes;

// "timeout", "peer_unreachable", ...
std::string_view stable_code(ClipErrorCode code);
// The stable code with '-' for '_': "peer-unreachable".
std::string_view doc_slug(ClipErrorCode code);
// The English sentence shown when nothing more specific is known.
std::string_view default_message(ClipErrorCode code);
ErrorCategory category(ClipErrorCode code);
ErrorAction action(ClipErrorCode code);

// The user-facing description of a failure. A plain value owned by whoever holds it.
struct UserErrorInfo {
  std::string code;  // the stable code (snake_case)
  std::string doc_slug;
  std::string default_message;
  ErrorCategory category = ErrorCategory::Internal;
  ErrorAction action = ErrorAction::ContactSupport;

  // UserErrorInfo { code: "...", category: ..., action: ..., doc_slug: "...", default_message:
  // "..." }
  std::string debug_string() const;

  friend bool operator==(const UserErrorInfo&, const UserErrorInfo&) = default;
};

// A new description of `code`, with its own copies of the texts.
UserErrorInfo info(ClipErrorCode code);

}  // namespace vantorel::foundation::errors
