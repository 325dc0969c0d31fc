#include "components/kit/file/pack/error.h"

#include <gtest/gtest.h>

#include "components/kit/file/bundle/error.h"
#include "components/kit/file/bundle/package.h"

namespace vantorel::kit::file {
namespace {

using C = foundation::errors::ClipErrorCode;
namespace sevenz = base::sevenz;

TEST(PackErrorCodes, EachVariantHasItsCode) {
  const sevenz::Error archive{sevenz::Error::Kind::Corrupt, "x"};
  const std::pair<pack::Error, C> cases[] = {
      {pack::Error::aead(), C::WrongPassword},
      {pack::Error::decrypt_failed(archive), C::WrongPassword},
      {pack::Error(base::json::Error::custom("bad")), C::SerializationError},
      {pack::Error(archive), C::CorruptData},
      {pack::Error::corrupt_archive(archive), C::CorruptData},
      {pack::Error::vnpack_corrupt("x"), C::CorruptData},
      {pack::Error::vnpack_identity_mismatch("a", "b"), C::CorruptData},
      {pack::Error::password_not_available(), C::EncryptedNoPassword},
      {pack::Error::encrypted_but_no_password(), C::EncryptedNoPassword},
      {pack::Error(clip::IoError::from_errno(5)), C::Internal},
      {pack::Error::vnpack_key_material_required(), C::Internal},
      {pack::Error::vnpack_unsupported_selector("x"), C::Internal},
      {pack::Error::source_changed_during_pack("x"), C::Internal},
      {pack::Error::strip_prefix("x"), C::Internal},
  };
  for (const auto& [error, code] : cases) {
    EXPECT_EQ(pack::pack_error_code(error), code) << error.to_string();
  }
}

TEST(PackErrorCodes, BundleAndPackageRules) {
  EXPECT_EQ(bundle::bundle_error_code(bundle::Error::invalid_bundle("id")), C::CorruptData);
  EXPECT_EQ(bundle::bundle_error_code(bundle::Error(base::json::Error::custom("x"))),
            C::SerializationError);
  EXPECT_EQ(
      bundle::bundle_error_code(bundle::Error::invalid_path(bundle::InvalidKind::NotDir, "/x")),
      C::Internal);
  // The package rule looks inside what it wraps.
  EXPECT_EQ(bundle::package::package_error_code(pack::Error::aead()), C::WrongPassword);
  EXPECT_EQ(bundle::package::package_error_code(bundle::Error::invalid_bundle("id")),
            C::CorruptData);
  EXPECT_EQ(bundle::package::package_error_code(bundle::package::Error::invalid_filename()),
            C::CorruptData);
  const auto kit = bundle::package::to_kit_error(
      pack::Error::decrypt_failed(sevenz::Error{sevenz::Error::Kind::MaybeBadPassword, "bad"}));
  EXPECT_EQ(kit.to_string(), "Pack: Pack: DecryptFailed: MaybeBadPassword: bad");
  EXPECT_EQ(bundle::to_kit_error(bundle::Error::invalid_bundle("abc")).to_string(),
            "Bundle: InvalidBundle: abc");
}

}  // namespace
}  // namespace vantorel::kit::file
