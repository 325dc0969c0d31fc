#include "components/kit/db/error.h"

#include <gtest/gtest.h>

namespace vantorel::kit::db {
namespace {

namespace database = foundation::database;
using foundation::errors::ClipErrorCode;

struct Case {
  Error error;
  std::string text;
  std::string debug;
  ClipErrorCode code;
  bool source;
};

TEST(ClipDatabaseError, TextsDebugFormsCodesAndCauses) {
  const std::vector<Case> cases = {
      {Error::database(database::Error::query("database is locked", 5)),
       "Database: Query: database is locked", "Database(Query(\"database is locked\"))",
       ClipErrorCode::Internal, true},
      {Error::query(database::Error::query("UNIQUE constraint failed: docs.id")),
       "Query: UNIQUE constraint failed: docs.id",
       "Query(Query(\"UNIQUE constraint failed: docs.id\"))", ClipErrorCode::Internal, true},
      {Error::count("3 != 4"), "Count: 3 != 4", "Count(\"3 != 4\")", ClipErrorCode::Internal,
       false},
      {Error::invalid_clip_sender_email(), "InvalidClipSenderEmail", "InvalidClipSenderEmail",
       ClipErrorCode::CorruptData, false},
      {Error::invalid_clip_sender_phone(), "InvalidClipSenderPhone", "InvalidClipSenderPhone",
       ClipErrorCode::CorruptData, false},
      {Error::invalid_clip_sender_type(7), "InvalidClipSenderType: 7", "InvalidClipSenderType(7)",
       ClipErrorCode::CorruptData, false},
      {Error::invalid_clip_sender_id(), "InvalidClipSenderId", "InvalidClipSenderId",
       ClipErrorCode::CorruptData, false},
      {Error::invalid_clip_app_record("x"), "InvalidClipAppRecord: x",
       "InvalidClipAppRecord(\"x\")", ClipErrorCode::CorruptData, false},
      {Error::invalid_clip_item_type(-1), "InvalidClipItemType: -1", "InvalidClipItemType(-1)",
       ClipErrorCode::CorruptData, false},
      {Error::json("missing field `name`"), "Json: missing field `name`",
       "Json(\"missing field `name`\")", ClipErrorCode::SerializationError, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.to_string(), c.text);
    EXPECT_EQ(c.error.debug_string(), c.debug);
    EXPECT_EQ(clip_error_code(c.error), c.code) << c.text;
    EXPECT_EQ(c.error.has_source(), c.source) << c.text;
  }
}

TEST(ClipDatabaseError, TheKitErrorWrapsItAsDatabaseWithItsCode) {
  const auto busy = to_kit_error(Error::database(database::Error::query("database is busy")));
  EXPECT_EQ(busy.kind(), foundation::errors::ErrorKind::Database);
  EXPECT_EQ(busy.to_string(), "Database: Database: Query: database is busy");
  EXPECT_EQ(busy.code(), ClipErrorCode::Internal);
  const auto app = to_kit_error(Error::invalid_clip_app_record("row-1"));
  EXPECT_EQ(app.to_string(), "Database: InvalidClipAppRecord: row-1");
  EXPECT_EQ(app.debug_string(), "Database(InvalidClipAppRecord(\"row-1\"))");
  EXPECT_EQ(app.code(), ClipErrorCode::CorruptData);
  EXPECT_EQ(to_kit_error(Error::json("x")).code(), ClipErrorCode::SerializationError);
}

}  // namespace
}  // namespace vantorel::kit::db
