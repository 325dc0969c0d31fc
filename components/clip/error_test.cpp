#include "components/clip/error.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "components/base/error/error_text.h"
#include "components/foundation/errors/error.h"

namespace vantorel::clip {
namespace {

TEST(ClipError, TextForms) {
  EXPECT_EQ(Error::file_not_found().to_string(), "FileNotFound");
  EXPECT_EQ(Error::data_in_memory().to_string(), "DataInMemory");
  EXPECT_EQ(Error::invalid_ut_type("/tmp/x").to_string(), "InvalidUTType: /tmp/x");
  EXPECT_EQ(Error::invalid_uri("Empty local file path").to_string(),
            "InvalidUri: Empty local file path");
  EXPECT_EQ(Error::invalid_filename("f").to_string(), "InvalidFilename: f");
  EXPECT_EQ(Error::url_parse("empty host").to_string(), "UrlParse: empty host");
  EXPECT_EQ(Error::walk_dir("w").to_string(), "WalkDir: w");
  EXPECT_EQ(Error::io(IoError::from_errno(ENOENT)).to_string(),
            "Io: No such file or directory (os error 2)");
  EXPECT_EQ(Error::io(IoError::custom(IoErrorKind::kInvalidInput,
                                      "Invalid file path, missing "
                                      "file name"))
                .to_string(),
            "Io: Invalid file path, missing file name");
}

TEST(ClipError, Sources) {
  EXPECT_FALSE(Error::invalid_uri("x").has_source());
  EXPECT_FALSE(Error::file_not_found().has_source());
  const auto io = Error::io(IoError::from_errno(EACCES));
  EXPECT_TRUE(io.has_source());
  ASSERT_TRUE(io.io_error());
  EXPECT_EQ(io.io_error()->kind(), IoErrorKind::kPermissionDenied);
  EXPECT_EQ(io.io_error()->os_code(), EACCES);
  EXPECT_TRUE(Error::url_parse("x").has_source());
}

TEST(ClipError, DebugForms) {
  EXPECT_EQ(Error::invalid_uri("Empty local file path").debug(),
            "InvalidUri(\"Empty local file path\")");
  EXPECT_EQ(Error::invalid_uri("Empty local file path").debug(true),
            "InvalidUri(\n    \"Empty local file path\",\n)");
  EXPECT_EQ(Error::file_not_found().debug(true), "FileNotFound");
  EXPECT_EQ(Error::io(IoError::from_errno(ENOENT)).debug(),
            "Io(Os { code: 2, kind: NotFound, message: \"No such file or directory\" })");
  EXPECT_EQ(Error::io(IoError::from_errno(ENOENT)).debug(true),
            "Io(\n    Os {\n        code: 2,\n        kind: NotFound,\n        message: \"No such "
            "file or directory\",\n    },\n)");
  EXPECT_EQ(Error::io(IoError::simple(IoErrorKind::kUnexpectedEof, "failed to fill whole buffer"))
                .debug(),
            "Io(Error { kind: UnexpectedEof, message: \"failed to fill whole buffer\" })");
  EXPECT_EQ(Error::io(IoError::custom(IoErrorKind::kInvalidInput, "m")).debug(),
            "Io(Custom { kind: InvalidInput, error: \"m\" })");
}

TEST(PathErrors, TextAndDebugForms) {
  EXPECT_EQ(PathError::strip_prefix("prefix not found").to_string(),
            "StripPrefix: prefix not found");
  EXPECT_EQ(PathError::strip_prefix("p").debug(), "StripPrefix(\"p\")");
  const auto io = PathError::io(IoError::from_errno(ENOENT));
  EXPECT_EQ(io.to_string(), "Io: No such file or directory (os error 2)");
  EXPECT_TRUE(io.has_source());
  EXPECT_FALSE(PathError::strip_prefix("p").has_source());
}

static_assert(base::error::DescribedError<IoError>);
static_assert(base::error::DescribedError<Error>);
static_assert(base::error::DescribedError<PathError>);

// An error that wraps one of these shows the wrapped error's debug text, not its display text
// ("Io(Io: No such file ...)" was the fault).
TEST(ClipError, WrappingErrorsShowTheDebugTextOfTheWrappedOne) {
  using foundation::errors::ErrorKind;
  using KitError = foundation::errors::Error;
  const auto os = IoError::from_errno(ENOENT);
  const auto io = KitError::wrap<ErrorKind::Io>(os);
  EXPECT_EQ(io.to_string(), "Io: No such file or directory (os error 2)");
  EXPECT_EQ(io.debug_string(),
            "Io(Os { code: 2, kind: NotFound, message: \"No such file or directory\" })");
  const auto clip = KitError::wrap<ErrorKind::Io>(Error::io(os));
  EXPECT_EQ(clip.to_string(), "Io: Io: No such file or directory (os error 2)");
  EXPECT_EQ(clip.debug_string(),
            "Io(Io(Os { code: 2, kind: NotFound, message: \"No such file or directory\" }))");
  const auto path = KitError::wrap<ErrorKind::StripPrefix>(PathError::strip_prefix("p"));
  EXPECT_EQ(path.debug_string(), "StripPrefix(StripPrefix(\"p\"))");
}

}  // namespace
}  // namespace vantorel::clip
