#include "components/foundation/errors/error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/base/async/task.h"
#include "components/base/fs/atomic_file.h"

namespace vantorel::foundation::errors {
namespace {

using K = ErrorKind;
using C = ClipErrorCode;

// Stands in for the error of a module above the kit.
struct ModuleError {
  std::string to_string() const { return "inner text"; }
  std::string debug_string() const { return "Inner(7)"; }
};

// Each factory takes only the variants of its shape; a wrong pairing does not compile.
template <ErrorKind Kind>
concept WrapsRuled = requires(Error::Inner inner) {
  Error::wrap<Kind>(inner);
};
template <ErrorKind Kind>
concept WrapsWithFixedCode = requires(std::string inner) {
  Error::wrap<Kind>(inner);
};
template <ErrorKind Kind>
concept CarriesText = requires(std::string text) {
  Error::with_text<Kind>(text);
};

static_assert(WrapsRuled<K::Bundle> && WrapsRuled<K::Query> && !WrapsRuled<K::Io>);
static_assert(WrapsWithFixedCode<K::Io> && !WrapsWithFixedCode<K::Bundle>);
static_assert(!WrapsWithFixedCode<K::Unknown> && !WrapsWithFixedCode<K::VacuumBusy>);
static_assert(CarriesText<K::Mutex> && !CarriesText<K::Io> && !CarriesText<K::VacuumBusy>);

struct Row {
  Error error;
  std::string display;
  C code;
  bool source;
  std::string debug;
};

TEST(ErrorKinds, FollowTheDeclarationOrder) {
  const std::vector<std::string_view> names = {"AddrParse",
                                               "BincodeDecode",
                                               "BincodeEncode",
                                               "Bundle",
                                               "Doc",
                                               "Clipboard",
                                               "CloudSync",
                                               "ComponentRange",
                                               "Connectivity",
                                               "ConnectivitySecurity",
                                               "CollectionDatabase",
                                               "Database",
                                               "Device",
                                               "Deeplink",
                                               "RevidavEngine",
                                               "RevidavPatterns",
                                               "RevidavInjector",
                                               "FromHex",
                                               "FromUtf8",
                                               "InvalidArgument",
                                               "Io",
                                               "Join",
                                               "Keychain",
                                               "Mutex",
                                               "NearbySync",
                                               "Pack",
                                               "Prefs",
                                               "Query",
                                               "QuickInput",
                                               "Regex",
                                               "RwLock",
                                               "Json",
                                               "SetLogger",
                                               "StripPrefix",
                                               "Sync",
                                               "Spack",
                                               "Template",
                                               "Ocr",
                                               "Unknown",
                                               "Unsupported",
                                               "TombstonedResurrection",
                                               "VacuumBusy",
                                               "DirectoryWalk",
                                               "BackupVersionTooNew",
                                               "BackupChecksumMismatch",
                                               "BackupPasswordRequired",
                                               "WrongBackupPassword",
                                               "RestoreRollbackIncomplete",
                                               "RestartRequired",
                                               "Update",
                                               "IndexUnavailable",
                                               "DatabaseSyncV2"};
  ASSERT_EQ(names.size(), kErrorKindCount);
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(kind_name(static_cast<ErrorKind>(i)), names[i]) << i;
  }
}

// Variants that wrap an error and fix its code.
TEST(Error, WrappingVariantsWithTheirOwnCode) {
  const ModuleError inner;
  const std::vector<Row> rows = {
      {Error::wrap<K::AddrParse>(inner), "AddrParse: inner text", C::Internal, true,
       "AddrParse(Inner(7))"},
      {Error::wrap<K::BincodeDecode>(inner), "BincodeDecode: inner text", C::SerializationError,
       true, "BincodeDecode(Inner(7))"},
      {Error::wrap<K::BincodeEncode>(inner), "BincodeEncode: inner text", C::SerializationError,
       true, "BincodeEncode(Inner(7))"},
      {Error::wrap<K::Clipboard>(inner), "Clipboard: inner text", C::Internal, true,
       "Clipboard(Inner(7))"},
      {Error::wrap<K::ComponentRange>(inner), "ComponentRange: inner text", C::Internal, true,
       "ComponentRange(Inner(7))"},
      {Error::wrap<K::Device>(inner), "Device: inner text", C::Internal, true, "Device(Inner(7))"},
      {Error::wrap<K::RevidavEngine>(inner), "RevidavEngine: inner text", C::Internal, true,
       "RevidavEngine(Inner(7))"},
      {Error::wrap<K::FromHex>(inner), "FromHex: inner text", C::SerializationError, true,
       "FromHex(Inner(7))"},
      {Error::wrap<K::FromUtf8>(inner), "FromUtf8: inner text", C::SerializationError, true,
       "FromUtf8(Inner(7))"},
      {Error::wrap<K::Io>(inner), "Io: inner text", C::Internal, true, "Io(Inner(7))"},
      {Error::wrap<K::Keychain>(inner), "Keychain: inner text", C::Internal, true,
       "Keychain(Inner(7))"},
      {Error::wrap<K::Prefs>(inner), "Prefs: inner text", C::Internal, true, "Prefs(Inner(7))"},
      {Error::wrap<K::QuickInput>(inner), "QuickInput: inner text", C::InvalidInput, true,
       "QuickInput(Inner(7))"},
      {Error::wrap<K::Regex>(inner), "Regex: inner text", C::Internal, true, "Regex(Inner(7))"},
      {Error::wrap<K::Json>(inner), "Json: inner text", C::SerializationError, true,
       "Json(Inner(7))"},
      {Error::wrap<K::SetLogger>(inner), "SetLogger: inner text", C::Internal, true,
       "SetLogger(Inner(7))"},
      {Error::wrap<K::StripPrefix>(inner), "StripPrefix: inner text", C::Internal, true,
       "StripPrefix(Inner(7))"},
      {Error::wrap<K::Spack>(inner), "Spack: inner text", C::Internal, true, "Spack(Inner(7))"},
      {Error::wrap<K::DirectoryWalk>(inner), "DirectoryWalk: inner text", C::Internal, true,
       "DirectoryWalk(Inner(7))"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.display);
    EXPECT_EQ(row.error.to_string(), row.display);
    EXPECT_EQ(row.error.code(), row.code);
    EXPECT_EQ(row.error.source() != nullptr, row.source);
    EXPECT_EQ(row.error.debug_string(), row.debug);
    ASSERT_NE(row.error.inner(), nullptr);
    EXPECT_EQ(row.error.inner()->text, "inner text");
  }
}

// Variants whose code the wrapped module's rule decides: the code travels with the inner error.
TEST(Error, WrappingVariantsTakeTheCodeOfTheWrappedModulesRule) {
  const ModuleError inner;
  const std::vector<Row> rows = {
      {Error::wrap<K::Bundle>(inner, C::CorruptData), "Bundle: inner text", C::CorruptData, true,
       "Bundle(Inner(7))"},
      {Error::wrap<K::Doc>(inner, C::SerializationError), "Doc: inner text", C::SerializationError,
       true, "Doc(Inner(7))"},
      {Error::wrap<K::CloudSync>(inner, C::SessionExpired), "CloudSync: inner text",
       C::SessionExpired, true, "CloudSync(Inner(7))"},
      {Error::wrap<K::Connectivity>(inner, C::PeerUnreachable), "Connectivity: inner text",
       C::PeerUnreachable, true, "Connectivity(Inner(7))"},
      {Error::wrap<K::ConnectivitySecurity>(inner, C::TlsError), "ConnectivitySecurity: inner text",
       C::TlsError, true, "ConnectivitySecurity(Inner(7))"},
      {Error::wrap<K::CollectionDatabase>(inner, C::InvalidArgument),
       "CollectionDatabase: inner text", C::InvalidArgument, true, "CollectionDatabase(Inner(7))"},
      {Error::wrap<K::Database>(inner, C::Internal), "Database: inner text", C::Internal, true,
       "Database(Inner(7))"},
      {Error::wrap<K::Deeplink>(inner, C::InvalidArgument), "Deeplink: inner text",
       C::InvalidArgument, true, "Deeplink(Inner(7))"},
      {Error::wrap<K::RevidavPatterns>(inner, C::CorruptData), "RevidavPatterns: inner text",
       C::CorruptData, true, "RevidavPatterns(Inner(7))"},
      {Error::wrap<K::NearbySync>(inner, C::DeviceNotPaired), "NearbySync: inner text",
       C::DeviceNotPaired, true, "NearbySync(Inner(7))"},
      {Error::wrap<K::Pack>(inner, C::WrongPassword), "Pack: inner text", C::WrongPassword, true,
       "Pack(Inner(7))"},
      {Error::wrap<K::Query>(inner, C::NotSupported), "Query: inner text", C::NotSupported, false,
       "Query(Inner(7))"},
      {Error::wrap<K::Sync>(inner, C::Timeout), "Sync: inner text", C::Timeout, true,
       "Sync(Inner(7))"},
      {Error::wrap<K::Template>(inner, C::InvalidInput), "Template: inner text", C::InvalidInput,
       true, "Template(Inner(7))"},
      {Error::wrap<K::Update>(inner, C::AuthFailed), "Update: inner text", C::AuthFailed, true,
       "Update(Inner(7))"},
      {Error::wrap<K::DatabaseSyncV2>(inner, C::StorageBackendError), "DatabaseSyncV2: inner text",
       C::StorageBackendError, true, "DatabaseSyncV2(Inner(7))"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.display);
    EXPECT_EQ(row.error.to_string(), row.display);
    EXPECT_EQ(row.error.code(), row.code);
    EXPECT_EQ(row.error.source() != nullptr, row.source);
    EXPECT_EQ(row.error.debug_string(), row.debug);
  }
}

TEST(Error, QueryWrapsAnErrorButReportsNoCause) {
  const auto error = Error::wrap<K::Query>(Error::inner_of(ModuleError{}, C::Internal));
  EXPECT_EQ(error.source(), nullptr);
  ASSERT_NE(error.inner(), nullptr);
  EXPECT_EQ(error.inner()->text, "inner text");
  EXPECT_EQ(error.inner()->debug, "Inner(7)");
}

TEST(Error, AVariantWithAFixedCodeIgnoresTheCodeOfWhatItWraps) {
  const auto error = Error::wrap<K::Io>(std::string("disk full"));
  EXPECT_EQ(error.code(), C::Internal);
  EXPECT_EQ(error.to_string(), "Io: disk full");
  EXPECT_EQ(error.debug_string(), "Io(\"disk full\")");
}

TEST(Error, TextVariants) {
  const std::vector<Row> rows = {
      {Error::with_text<K::RevidavInjector>("t"), "RevidavInjector: t", C::Internal, false,
       "RevidavInjector(\"t\")"},
      {Error::invalid_argument("bad id"), "InvalidArgument: bad id", C::InvalidArgument, false,
       "InvalidArgument(\"bad id\")"},
      {Error::with_text<K::Join>("t"), "Join: t", C::Internal, false, "Join(\"t\")"},
      {Error::with_text<K::Mutex>("poisoned"), "Mutex: poisoned", C::Internal, false,
       "Mutex(\"poisoned\")"},
      {Error::with_text<K::RwLock>("poisoned"), "RwLock: poisoned", C::Internal, false,
       "RwLock(\"poisoned\")"},
      {Error::with_text<K::Ocr>("t"), "Ocr: t", C::Internal, false, "Ocr(\"t\")"},
      {Error::unknown("what \"now\""), "Unknown: what \"now\"", C::Internal, false,
       "Unknown(\"what \\\"now\\\"\")"},
      {Error::unsupported("x"), "Unsupported: x", C::NotSupported, false, "Unsupported(\"x\")"},
      {Error::with_text<K::BackupChecksumMismatch>("clips.db"), "BackupChecksumMismatch: clips.db",
       C::CorruptData, false, "BackupChecksumMismatch(\"clips.db\")"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.display);
    EXPECT_EQ(row.error.to_string(), row.display);
    EXPECT_EQ(row.error.code(), row.code);
    EXPECT_EQ(row.error.source(), nullptr);
    EXPECT_EQ(row.error.inner(), nullptr);
    EXPECT_EQ(row.error.debug_string(), row.debug);
  }
}

TEST(Error, FixedMessages) {
  const std::vector<Row> rows = {
      {Error::tombstoned_resurrection("c1"),
       "TombstonedResurrection: clip c1 is locally deleted, resurrection blocked", C::Internal,
       false, "TombstonedResurrection(\"c1\")"},
      {Error::vacuum_busy(), "VacuumBusy: database is locked during VACUUM, please retry later",
       C::DatabaseBusy, false, "VacuumBusy"},
      {Error::backup_version_too_new(),
       "BackupVersionTooNew: archive was created by a newer version of vantorel-kit",
       C::NotSupported, false, "BackupVersionTooNew"},
      {Error::backup_password_required(),
       "BackupPasswordRequired: archive is encrypted but no password was provided",
       C::EncryptedNoPassword, false, "BackupPasswordRequired"},
      {Error::wrong_backup_password(),
       "WrongBackupPassword: the provided password did not decrypt the archive", C::WrongPassword,
       false, "WrongBackupPassword"},
      {Error::restore_rollback_incomplete("Io: gone", "a; b"),
       "RestoreRollbackIncomplete: restore failed and rollback of pre-restore backup(s) was "
       "incomplete, local data state is uncertain: original error = Io: gone; rollback "
       "failures = a; b",
       C::Internal, false,
       "RestoreRollbackIncomplete { original: \"Io: gone\", rollback_failures: \"a; b\" }"},
      {Error::restart_required(),
       "RestartRequired: a backup restore has taken place; the app must be restarted before any "
       "further writes are allowed",
       C::Internal, false, "RestartRequired"},
      {Error::index_unavailable(),
       "IndexUnavailable: search index not built on this process (non-owner role)", C::Internal,
       false, "IndexUnavailable"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.display);
    EXPECT_EQ(row.error.to_string(), row.display);
    EXPECT_EQ(row.error.code(), row.code);
    EXPECT_EQ(row.error.source(), nullptr);
    EXPECT_EQ(row.error.debug_string(), row.debug);
  }
  const auto rollback = Error::restore_rollback_incomplete("o", "r");
  EXPECT_EQ(rollback.text(), "o");
  EXPECT_EQ(rollback.rollback_failures(), "r");
  EXPECT_EQ(Error::tombstoned_resurrection("c1").text(), "c1");
}

TEST(Error, BaseErrorsConvertExplicitly) {
  const base::FileError missing{base::FileError::Kind::NotFound, "/data/clips.db"};
  const Error io(missing);
  EXPECT_EQ(io.kind(), K::Io);
  EXPECT_EQ(io.to_string(), "Io: " + missing.to_string());
  EXPECT_EQ(io.code(), C::Internal);
  ASSERT_NE(io.source(), nullptr);

  const Error aborted(base::TaskError{base::TaskError::Kind::Aborted, ""});
  EXPECT_EQ(aborted.kind(), K::Join);
  EXPECT_EQ(aborted.to_string(), "Join: task aborted");
  const Error panicked(base::TaskError{base::TaskError::Kind::Panicked, "boom"});
  EXPECT_EQ(panicked.to_string(), "Join: task panicked: boom");
  EXPECT_EQ(panicked.source(), nullptr);
}

TEST(Error, KeychainAndSpackErrorsConvert) {
  const Error keychain(KeychainError::not_found("device_id"));
  EXPECT_EQ(keychain.to_string(), "Keychain: NotFound: device_id");
  EXPECT_EQ(keychain.debug_string(), "Keychain(NotFound(\"device_id\"))");
  EXPECT_EQ(keychain.code(), C::Internal);
  ASSERT_NE(keychain.source(), nullptr);
  EXPECT_EQ(keychain.source()->text, "NotFound: device_id");

  const Error spack(SpackError::wrap(SpackError::Kind::QrPng, ModuleError{}));
  EXPECT_EQ(spack.to_string(), "Spack: QrPng: inner text");
  EXPECT_EQ(spack.debug_string(), "Spack(QrPng(Inner(7)))");
  EXPECT_EQ(spack.code(), C::Internal);
}

TEST(Error, CopiesCompareEqual) {
  const auto a = Error::wrap<K::Bundle>(ModuleError{}, C::CorruptData);
  const Error b = a;
  EXPECT_EQ(a, b);
  EXPECT_NE(a, Error::wrap<K::Bundle>(ModuleError{}, C::Internal));
  EXPECT_NE(Error::unknown("x"), Error::unsupported("x"));
}

}  // namespace
}  // namespace vantorel::foundation::errors
