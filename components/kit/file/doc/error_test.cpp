#include "components/kit/file/doc/error.h"

#include <gtest/gtest.h>

#include <vector>

namespace vantorel::kit::file::doc {
namespace {

using foundation::errors::ClipErrorCode;

TEST(DocError, TextsCodesAndCausesOfEveryVariant) {
  const struct {
    Error error;
    std::string text;
    std::string debug;
    ClipErrorCode code;
    bool source;
  } cases[] = {
      {Error::json("EOF while parsing a value"), "Json: EOF while parsing a value",
       "Json(\"EOF while parsing a value\")", ClipErrorCode::SerializationError, true},
      {Error::invalid_doc_bundle("no manifest"), "InvalidDocBundle: no manifest",
       "InvalidDocBundle(\"no manifest\")", ClipErrorCode::CorruptData, false},
      {Error::missing_snapshot_source("b1"), "MissingSnapshotSource: b1",
       "MissingSnapshotSource(\"b1\")", ClipErrorCode::CorruptData, false},
      {Error::invalid_snapshot("x"), "InvalidSnapshot: x", "InvalidSnapshot(\"x\")",
       ClipErrorCode::CorruptData, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.to_string(), c.text);
    EXPECT_EQ(c.error.debug_string(), c.debug);
    EXPECT_EQ(doc_error_code(c.error), c.code) << c.text;
    EXPECT_EQ(c.error.has_source(), c.source) << c.text;
  }
}

TEST(DocError, TheKitErrorWrapsItAsDocWithTheDocumentRulesCode) {
  const auto kit = to_kit_error(Error::missing_snapshot_source("b1"));
  EXPECT_EQ(kit.kind(), foundation::errors::ErrorKind::Doc);
  EXPECT_EQ(kit.to_string(), "Doc: MissingSnapshotSource: b1");
  EXPECT_EQ(kit.debug_string(), "Doc(MissingSnapshotSource(\"b1\"))");
  EXPECT_EQ(kit.code(), ClipErrorCode::CorruptData);
  EXPECT_EQ(to_kit_error(Error::json("x")).code(), ClipErrorCode::SerializationError);
}

TEST(DocError, PackAndBundleFailuresTakeTheRuleOfWhatTheyCarry) {
  EXPECT_EQ(doc_error_code(Error(pack::Error::password_not_available())),
            ClipErrorCode::EncryptedNoPassword);
  EXPECT_EQ(doc_error_code(Error(pack::Error::vnpack_identity_mismatch("a", "b"))),
            ClipErrorCode::CorruptData);
  EXPECT_EQ(doc_error_code(Error(bundle::Error::invalid_bundle("c"))), ClipErrorCode::CorruptData);
  EXPECT_EQ(doc_error_code(Error(clip::IoError::from_errno(2))), ClipErrorCode::Internal);
  EXPECT_EQ(to_kit_error(Error(pack::Error::password_not_available())).to_string(),
            "Doc: Pack: PasswordNotAvailable");
}

}  // namespace
}  // namespace vantorel::kit::file::doc
