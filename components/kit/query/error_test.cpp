#include "components/kit/query/error.h"

#include <gtest/gtest.h>

namespace vantorel::kit::query {
namespace {

using foundation::errors::ClipErrorCode;
using foundation::errors::ErrorKind;

TEST(QueryError, TextsAndCodesOfEveryVariant) {
  const struct {
    Error error;
    std::string text;
    std::string debug;
    ClipErrorCode code;
  } cases[] = {
      {Error::engine("DatabaseLockError: already locked"),
       "Engine: DatabaseLockError: already locked", "Engine(\"DatabaseLockError: already locked\")",
       ClipErrorCode::Internal},
      {Error::search(SearchError::field_not_found("raw")),
       "Search: required field not found in schema: raw", "Search(FieldNotFound(\"raw\"))",
       ClipErrorCode::Internal},
      {Error::json("EOF while parsing"), "Json: EOF while parsing", "Json(\"EOF while parsing\")",
       ClipErrorCode::SerializationError},
      {Error::io("denied"), "Io: denied", "Io(\"denied\")", ClipErrorCode::Internal},
      {Error::index_recovery_failed(Error::json("bad"), "busy"),
       "Index recovery failed; original=Json: bad; cleanup=busy",
       "IndexRecoveryFailed { original: Json(\"bad\"), cleanup: \"busy\" }",
       ClipErrorCode::Internal},
      {Error::no_preview(), "NoPreview", "NoPreview", ClipErrorCode::Internal},
      {Error::no_data(), "NoData", "NoData", ClipErrorCode::Internal},
      {Error::no_filename(), "NoFilename", "NoFilename", ClipErrorCode::Internal},
      {Error::unsupported("regex"), "Unsupported: regex", "Unsupported(\"regex\")",
       ClipErrorCode::NotSupported},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.to_string(), c.text);
    EXPECT_EQ(c.error.debug_string(), c.debug);
    EXPECT_EQ(query_error_code(c.error), c.code) << c.text;
  }
}

TEST(QueryError, RecoveryFailureKeepsBothErrors) {
  const Error e = Error::index_recovery_failed(Error::engine("corrupt"), "Permission denied");
  ASSERT_NE(e.original(), nullptr);
  EXPECT_EQ(e.original()->kind(), Error::Kind::Engine);
  EXPECT_EQ(e.text(), "Permission denied");
  EXPECT_EQ(Error::no_data().original(), nullptr);
}

TEST(QueryError, UnsupportedStaysUnsupportedAndEverythingElseIsWrappedAsQuery) {
  const auto unsupported = to_kit_error(Error::unsupported("regex"));
  EXPECT_EQ(unsupported.kind(), ErrorKind::Unsupported);
  EXPECT_EQ(unsupported.to_string(), "Unsupported: regex");
  EXPECT_EQ(unsupported.code(), ClipErrorCode::NotSupported);

  const auto query = to_kit_error(Error::search(SearchError::io("disk full")));
  EXPECT_EQ(query.kind(), ErrorKind::Query);
  EXPECT_EQ(query.to_string(), "Query: Search: io error: disk full");
  EXPECT_EQ(query.debug_string(), "Query(Search(Io(\"disk full\")))");
  EXPECT_EQ(query.code(), ClipErrorCode::Internal);
  EXPECT_EQ(query.source(), nullptr);
  EXPECT_EQ(to_kit_error(Error::json("x")).code(), ClipErrorCode::SerializationError);
}

}  // namespace
}  // namespace vantorel::kit::query
