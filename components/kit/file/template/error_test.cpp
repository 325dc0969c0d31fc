#include "components/kit/file/template/error.h"

#include <gtest/gtest.h>

namespace vantorel::kit::file::template_ {
namespace {

using foundation::errors::ClipErrorCode;

TEST(TemplateError, OtherIsInternalAndTheKitErrorWrapsItAsTemplate) {
  const auto error = TemplateError::other("write template.json: disk full");
  EXPECT_EQ(error.to_string(), "Template error: write template.json: disk full");
  EXPECT_EQ(error.debug_string(), "Other(\"write template.json: disk full\")");
  EXPECT_EQ(template_error_code(error), ClipErrorCode::Internal);
  const auto kit = to_kit_error(error);
  EXPECT_EQ(kit.kind(), foundation::errors::ErrorKind::Template);
  EXPECT_EQ(kit.to_string(), "Template: Template error: write template.json: disk full");
  EXPECT_EQ(kit.debug_string(), "Template(Other(\"write template.json: disk full\"))");
  EXPECT_EQ(kit.code(), ClipErrorCode::Internal);
}

TEST(TemplateError, CheckingFailuresAreInvalidInputAndPackFailuresFollowThePackRule) {
  using K = TemplateError::Kind;
  EXPECT_EQ(template_error_code(TemplateError::empty_template()), ClipErrorCode::InvalidInput);
  EXPECT_EQ(template_error_code(TemplateError::with_failure(K::ClipDataExtractError, "f", "m")),
            ClipErrorCode::InvalidInput);
  EXPECT_EQ(template_error_code(TemplateError::with_failure(K::PluginError, "p", "m")),
            ClipErrorCode::Internal);
  EXPECT_EQ(template_error_code(TemplateError(pack::Error::password_not_available())),
            ClipErrorCode::EncryptedNoPassword);
}

}  // namespace
}  // namespace vantorel::kit::file::template_
