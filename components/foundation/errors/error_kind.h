#pragma once

// The variants of the core library's error, in their fixed order, and what each one is:
// - Wraps: wraps another error and always has the code given here;
// - WrapsRuled: wraps the error of a module whose own code rule decides the code;
// - Text: carries a text of the code that met the failure;
// - Fixed: a fixed message (some with a value in it).
// Constants only; thread-safe.

#include <cstdint>
#include <string_view>

#include "components/base/error/kind_table.h"
#include "components/foundation/errors/clip_error_code.h"

namespace vantorel::foundation::errors {

enum class ErrorKind : std::uint8_t {
  AddrParse,
  BincodeDecode,
  BincodeEncode,
  Bundle,
  Doc,
  Clipboard,
  CloudSync,
  ComponentRange,
  Connectivity,
  ConnectivitySecurity,
  CollectionDatabase,
  Database,
  Device,
  Deeplink,
  RevidavEngine,
  RevidavPatterns,
  RevidavInjector,
  FromHex,
  FromUtf8,
  InvalidArgument,
  Io,
  Join,
  Keychain,
  Mutex,
  NearbySync,
  Pack,
  Prefs,
  Query,
  QuickInput,
  Regex,
  RwLock,
  Json,
  SetLogger,
  StripPrefix,
  Sync,
  Spack,
  Template,
  Ocr,
  Unknown,
  Unsupported,
  TombstonedResurrection,
  VacuumBusy,
  DirectoryWalk,
  BackupVersionTooNew,
  BackupChecksumMismatch,
  BackupPasswordRequired,
  WrongBackupPassword,
  RestoreRollbackIncomplete,
  RestartRequired,
  Update,
  IndexUnavailable,
  DatabaseSyncV2,  // the last kind: the table below names it
};

enum class ErrorShape { Wraps, WrapsRuled, Text, Fixed };

struct ErrorKindInfo {
  ErrorKind kind;
  std::string_view name;
  ErrorShape shape;
  ClipErrorCode code;  // unused for WrapsRuled: the wrapped error brings its code
  bool reports_source;
  // The display text of a Fixed variant, with {text} for its value (the clip id, the original
  // error) and {rollback_failures}; empty for the other shapes.
  std::string_view fixed_text = {};
};

namespace detail {

using K = ErrorKind;
using S = ErrorShape;
using C = ClipErrorCode;

inline constexpr base::error::KindTable<K, K::DatabaseSyncV2, ErrorKindInfo> kErrorKinds{{
    {K::AddrParse, "AddrParse", S::Wraps, C::Internal, true},
    {K::BincodeDecode, "BincodeDecode", S::Wraps, C::SerializationError, true},
    {K::BincodeEncode, "BincodeEncode", S::Wraps, C::SerializationError, true},
    {K::Bundle, "Bundle", S::WrapsRuled, C::Internal, true},
    {K::Doc, "Doc", S::WrapsRuled, C::Internal, true},
    {K::Clipboard, "Clipboard", S::Wraps, C::Internal, true},
    {K::CloudSync, "CloudSync", S::WrapsRuled, C::Internal, true},
    {K::ComponentRange, "ComponentRange", S::Wraps, C::Internal, true},
    {K::Connectivity, "Connectivity", S::WrapsRuled, C::Internal, true},
    {K::ConnectivitySecurity, "ConnectivitySecurity", S::WrapsRuled, C::Internal, true},
    {K::CollectionDatabase, "CollectionDatabase", S::WrapsRuled, C::Internal, true},
    {K::Database, "Database", S::WrapsRuled, C::Internal, true},
    {K::Device, "Device", S::Wraps, C::Internal, true},
    {K::Deeplink, "Deeplink", S::WrapsRuled, C::Internal, true},
    {K::RevidavEngine, "RevidavEngine", S::Wraps, C::Internal, true},
    {K::RevidavPatterns, "RevidavPatterns", S::WrapsRuled, C::Internal, true},
    {K::RevidavInjector, "RevidavInjector", S::Text, C::Internal, false},
    {K::FromHex, "FromHex", S::Wraps, C::SerializationError, true},
    {K::FromUtf8, "FromUtf8", S::Wraps, C::SerializationError, true},
    {K::InvalidArgument, "InvalidArgument", S::Text, C::InvalidArgument, false},
    {K::Io, "Io", S::Wraps, C::Internal, true},
    {K::Join, "Join", S::Text, C::Internal, false},
    {K::Keychain, "Keychain", S::Wraps, C::Internal, true},
    {K::Mutex, "Mutex", S::Text, C::Internal, false},
    {K::NearbySync, "NearbySync", S::WrapsRuled, C::Internal, true},
    {K::Pack, "Pack", S::WrapsRuled, C::Internal, true},
    {K::Prefs, "Prefs", S::Wraps, C::Internal, true},
    {K::Query, "Query", S::WrapsRuled, C::Internal, false},
    {K::QuickInput, "QuickInput", S::Wraps, C::InvalidInput, true},
    {K::Regex, "Regex", S::Wraps, C::Internal, true},
    {K::RwLock, "RwLock", S::Text, C::Internal, false},
    {K::Json, "Json", S::Wraps, C::SerializationError, true},
    {K::SetLogger, "SetLogger", S::Wraps, C::Internal, true},
    {K::StripPrefix, "StripPrefix", S::Wraps, C::Internal, true},
    {K::Sync, "Sync", S::WrapsRuled, C::Internal, true},
    {K::Spack, "Spack", S::Wraps, C::Internal, true},
    {K::Template, "Template", S::WrapsRuled, C::Internal, true},
    {K::Ocr, "Ocr", S::Text, C::Internal, false},
    {K::Unknown, "Unknown", S::Text, C::Internal, false},
    {K::Unsupported, "Unsupported", S::Text, C::NotSupported, false},
    {K::TombstonedResurrection, "TombstonedResurrection", S::Fixed, C::Internal, false,
     "TombstonedResurrection: clip {text} is locally deleted, resurrection blocked"},
    {K::VacuumBusy, "VacuumBusy", S::Fixed, C::DatabaseBusy, false,
     "VacuumBusy: database is locked during VACUUM, please retry later"},
    {K::DirectoryWalk, "DirectoryWalk", S::Wraps, C::Internal, true},
    {K::BackupVersionTooNew, "BackupVersionTooNew", S::Fixed, C::NotSupported, false,
     "BackupVersionTooNew: archive was created by a newer version of vantorel-kit"},
    {K::BackupChecksumMismatch, "BackupChecksumMismatch", S::Text, C::CorruptData, false},
    {K::BackupPasswordRequired, "BackupPasswordRequired", S::Fixed, C::EncryptedNoPassword, false,
     "BackupPasswordRequired: archive is encrypted but no password was provided"},
    {K::WrongBackupPassword, "WrongBackupPassword", S::Fixed, C::WrongPassword, false,
     "WrongBackupPassword: the provided password did not decrypt the archive"},
    {K::RestoreRollbackIncomplete, "RestoreRollbackIncomplete", S::Fixed, C::Internal, false,
     "RestoreRollbackIncomplete: restore failed and rollback of pre-restore backup(s) was "
     "incomplete, local data state is uncertain: original error = {text}; rollback failures = "
     "{rollback_failures}"},
    {K::RestartRequired, "RestartRequired", S::Fixed, C::Internal, false,
     "RestartRequired: a backup restore has taken place; the app must be restarted before any "
     "further writes are allowed"},
    {K::Update, "Update", S::WrapsRuled, C::Internal, true},
    {K::IndexUnavailable, "IndexUnavailable", S::Fixed, C::Internal, false,
     "IndexUnavailable: search index not built on this process (non-owner role)"},
    {K::DatabaseSyncV2, "DatabaseSyncV2", S::WrapsRuled, C::Internal, true},
}};

}  // namespace detail

inline constexpr std::size_t kErrorKindCount = detail::kErrorKinds.size();

constexpr const ErrorKindInfo& kind_info(ErrorKind kind) { return detail::kErrorKinds[kind]; }

// The variant's name ("AddrParse", "DatabaseSyncV2", ...).
constexpr std::string_view kind_name(ErrorKind kind) { return detail::kErrorKinds.name(kind); }

constexpr bool wraps_error(ErrorKind kind) {
  return kind_info(kind).shape == ErrorShape::Wraps ||
         kind_info(kind).shape == ErrorShape::WrapsRuled;
}

}  // namespace vantorel::foundation::errors
