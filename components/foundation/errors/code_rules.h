#pragma once

// The code rules that depend on no particular module: how a failed HTTP request, a gRPC status
// or an S3 service message maps to a ClipErrorCode. Each module's own rule lives with that
// module's error, beside the conversion into the core library's error, and calls these where its
// error carries such a failure. Pure functions; thread-safe.
//
// The rules and where they live:
// - clip database: `kit::db::clip_error_code` (components/kit/db/error.h);
// - bundle: `kit::file::bundle::bundle_error_code` (components/kit/file/bundle/error.h);
// - pack: `kit::file::pack::pack_error_code` (components/kit/file/pack/error.h);
// - package: `kit::file::bundle::package::package_error_code` (components/kit/file/bundle/package.h);
// - document: `kit::file::doc::doc_error_code` (components/kit/file/doc/error.h), for the
//   variants the doc error has; its Pack, Bundle and Io variants arrive with those modules;
// - search: `kit::query::query_error_code` (components/kit/query/error.h);
// - template: `kit::file::template_::template_error_code` (components/kit/file/template/error.h),
//   for Other; the checking, filling-in and Pack variants arrive with the code that raises them;
// - the variants whose code is fixed whatever they wrap (Device, Keychain, Spack, Clipboard, Io,
//   Json, ...) take it from the kit error's own kind table.
// Waiting for the modules that define their error types: collections, alias pattern, deep link, update, database sync and
// sync, cloud sync with its token, storage, downloader and broadcast channel rules, and the
// nearby, connectivity, security, session, server and client rules.

#include <optional>
#include <string_view>

#include "components/foundation/errors/clip_error_code.h"

namespace vantorel::foundation::errors {

// The row of a kind table (base/error/kind_table.h) that is a module's code rule: each kind of
// the module's error with its name and the code it gives.
template <class Kind>
struct KindCode {
  Kind kind;
  std::string_view name;
  ClipErrorCode code;
};

// What the rules need to know of a failed HTTP request.
struct HttpFailure {
  bool timed_out = false;
  std::optional<int> status;  // the response status the failure carries, if any
  bool connection_failed = false;
};

// The update check: time-out gives Timeout, 401/403 AuthFailed, anything else
// ServerUnreachable.
ClipErrorCode update_http_code(const HttpFailure& failure);

// Cloud storage: time-out gives Timeout, 401/403 AuthFailed, a connection failure
// ServerUnreachable, anything else StorageBackendError.
ClipErrorCode storage_http_code(const HttpFailure& failure);

// A nearby device: time-out gives Timeout, 401/403 AuthFailed, a connection failure
// PeerUnreachable, anything else ServerUnreachable.
ClipErrorCode peer_http_code(const HttpFailure& failure);

// One of the three rules above, for code (a downloader) that maps HTTP failures by its
// caller's context.
using HttpCodeRule = ClipErrorCode (*)(const HttpFailure& failure);

// An update check answered with an unexpected status: 401/403 AuthFailed, any other status
// ServerUnreachable.
ClipErrorCode update_status_code(int status);

// A gRPC status: PermissionDenied (7) and Unauthenticated (16) give AuthFailed, every other
// status PeerUnreachable.
ClipErrorCode grpc_status_code(int status);

// An S3 service message, by case-sensitive substring, first match wins: "TimeoutError" gives
// Timeout; "DispatchFailure" ServerUnreachable; "quota", "insufficient" or "exceeded"
// QuotaExceeded; "AccessDenied", "Forbidden" or "403" AuthFailed; anything else
// StorageBackendError.
ClipErrorCode s3_message_code(std::string_view message);

}  // namespace vantorel::foundation::errors
