#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "components/base/log/capture_sink.h"
#include "components/kit/file/bundle/package.h"
#include "components/kit/file/pack/pack_util.h"
#include "components/kit/file/pack/sevenz_pack.h"
#include "components/kit/file/pack/vnpack_writer.h"
#include "components/kit/file/stored_json.h"
#include "components/kit/file/template/template_json.h"
#include "tests/support/temp_dir.h"

namespace vantorel::kit::file::bundle {
namespace {

namespace fs = std::filesystem;
using template_::ClipTemplateBundle;
using template_::Template;
using testing::read_file;
using testing::TempDir;

class FixedPassword final : public PasswordProvider {
 public:
  explicit FixedPassword(std::optional<std::string> password) : password_(std::move(password)) {}
  std::optional<std::string> get_master_password() const override { return password_; }
  std::optional<std::string> password_;
};

ClipPackageService service_with(std::optional<std::string> password) {
  return ClipPackageService(std::string(ClipPackageService::kDefaultSalt),
                            std::make_shared<FixedPassword>(std::move(password)));
}

// A doc bundle `<dir>/docs/<id>.clipdocbundle` with one snapshot of a text clip.
doc::ClipDocBundle doc_bundle(const fs::path& dir, const std::string& id) {
  clip::Clip clip;
  clip.content.items = {clip::ClipItem{{clip::ClipEntry{
      clip::ClipData{clip::ClipDescriptor("public.utf8-plain-text"),
                     clip::ClipDataStorage::from_bytes(clip::ClipBytes::from_text("doc text"))}}}}};
  auto snapshot = save_as_bundle(clip, dir / "clips", FileAction::None);
  EXPECT_TRUE(snapshot) << snapshot.error().to_string();
  const doc::ClipDoc d = doc::ClipDoc::create(id, *snapshot);
  const doc::SnapshotSources sources = doc::snapshot_sources_from_bundles(std::span(&*snapshot, 1));
  auto saved = doc::save_doc_as_bundle_internal(d, dir / "docs", FileAction::Move, &sources);
  EXPECT_TRUE(saved) << saved.error().to_string();
  return *saved;
}

ClipTemplateBundle template_bundle(const fs::path& dir, const std::string& id) {
  Template t;
  t.id = id;
  t.snapshots = {template_::TemplateSnapshot{.id = "s", .content = "Hi"}};
  t.current_snapshot_id = "s";
  auto saved = template_::save_as_template_bundle(t, dir / "templates");
  EXPECT_TRUE(saved) << saved.error().to_string();
  return *saved;
}

TEST(DocPackage, PacksAs7zEncryptedOnlyUnderAPasswordAndNeverAsAStreamPack) {
  TempDir dir;
  const doc::ClipDocBundle bundle = doc_bundle(dir.path(), "d1");
  VNPACK_WRITE_ENABLED.store(true);
  struct Case {
    std::optional<std::string> password;
    bool encrypted;
  };
  for (const Case& c : {Case{std::nullopt, false}, Case{"secret", true}}) {
    const ClipPackageService service = service_with(c.password);
    auto package = service.pack_doc(bundle, dir / "out");
    ASSERT_TRUE(package) << package.error().to_string();
    EXPECT_EQ(package->path.filename(), "d1.clipddarire");
    EXPECT_EQ(package->path.parent_path().parent_path(), dir / "out");
    EXPECT_EQ(package->doc.id, "d1");
    EXPECT_FALSE(*pack::is_vnpack_file(package->path));
    EXPECT_EQ(*pack::is_7z_encrypted(package->path, dir.path()), c.encrypted);
    if (c.encrypted) {
      // The pack's password is the doc id's archive password.
      EXPECT_TRUE(pack::decompress_smart(package->path, dir / "probe",
                                         service.derive_secret("d1")->archive_password));
    }

    const fs::path target = dir / "dest" / "d1.clipdocbundle";
    dir.write("dest/d1.clipdocbundle/old", "old");
    auto unpacked = service.unpack_doc(package->path, target);
    ASSERT_TRUE(unpacked) << unpacked.error().to_string();
    EXPECT_EQ(unpacked->path(), target);
    EXPECT_EQ(unpacked->summary(), bundle.summary());
    EXPECT_FALSE(fs::exists(target / "old"));
    EXPECT_TRUE(unpacked->load_doc());
  }
  VNPACK_WRITE_ENABLED.store(false);
}

TEST(ItemPackage, FileNamesWithAnotherExtensionFailWithoutARecord) {
  TempDir dir;
  const ClipPackageService service = service_with(std::nullopt);
  base::log::ScopedLogCapture capture(base::log::Level::Debug);
  auto doc = service.unpack_doc(dir.write("x.clippack", "data"), dir / "target");
  ASSERT_FALSE(doc);
  EXPECT_EQ(doc.error().to_string(), "InvalidDocBundle: not a clipddarire: x.clippack");
  auto tpl = service.unpack_template(dir.write("y.clipddarire", "data"), dir / "target");
  ASSERT_FALSE(tpl);
  EXPECT_EQ(tpl.error().to_string(), "Template error: not a cliptplpack: y.clipddarire");
  auto bad_stem = service.unpack_doc(dir.write("\xff.clipddarire", "data"), dir / "target");
  ASSERT_FALSE(bad_stem);
  EXPECT_EQ(bad_stem.error().to_string(), "InvalidDocBundle: invalid filename: ");
  EXPECT_FALSE(capture.sink().find_event("unpack.failed"));
  EXPECT_FALSE(fs::exists(dir / "target"));
}

TEST(DocPackage, AStreamPackMustCarryTheDocItsHeaderNames) {
  TempDir dir;
  const doc::ClipDocBundle other = doc_bundle(dir.path(), "other");
  fs::create_directories(dir / "in");
  ASSERT_TRUE(
      pack::compress_to_path_vnpack(other.path(), "d1", dir / "in" / "d1.clipddarire", nullptr, 0));
  const fs::path target = dir / "dest" / "d1.clipdocbundle";
  dir.write("dest/d1.clipdocbundle/old", "old");
  base::log::ScopedLogCapture capture(base::log::Level::Debug);
  auto unpacked = service_with(std::nullopt).unpack_doc(dir / "in" / "d1.clipddarire", target);
  ASSERT_FALSE(unpacked);
  EXPECT_EQ(unpacked.error().to_string(),
            "Pack: VnPackIdentityMismatch: package declares d1, but carries other");
  EXPECT_EQ(read_file(target / "old"), "old");
  for (const auto& entry : fs::directory_iterator(dir / "dest")) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".vn-")) << entry.path();
  }
  const auto record = capture.sink().find_event("unpack.failed");
  ASSERT_TRUE(record);
  EXPECT_EQ(*record->field("kind"), "doc");
  EXPECT_EQ(*record->field("clip"), "d1");
  EXPECT_EQ(*record->field("pwd_derived"), "false");
  EXPECT_EQ(record->field("is_vnpack"), nullptr);
  EXPECT_EQ(record->fields.size(), 7u);

  // The stream pack of the right doc unpacks.
  const doc::ClipDocBundle right = doc_bundle(dir / "right", "d1");
  fs::create_directories(dir / "in2");
  ASSERT_TRUE(pack::compress_to_path_vnpack(right.path(), "d1", dir / "in2" / "d1.clipddarire",
                                            nullptr, 0));
  auto ok = service_with(std::nullopt).unpack_doc(dir / "in2" / "d1.clipddarire", target);
  ASSERT_TRUE(ok) << ok.error().to_string();
  EXPECT_EQ(ok->summary().id, "d1");
}

TEST(DocPackage, ADamaged7zPackLeavesTheExistingBundle) {
  TempDir dir;
  const ClipPackageService service = service_with(std::nullopt);
  auto package = service.pack_doc(doc_bundle(dir.path(), "d1"), dir / "out");
  ASSERT_TRUE(package);
  std::string damaged = read_file(package->path);
  damaged.resize(damaged.size() / 2);
  const fs::path broken = dir.write("broken/d1.clipddarire", damaged);
  const fs::path target = dir / "dest" / "d1.clipdocbundle";
  dir.write("dest/d1.clipdocbundle/old", "old");
  auto unpacked = service.unpack_doc(broken, target);
  ASSERT_FALSE(unpacked);
  EXPECT_EQ(unpacked.error().kind(), doc::Error::Kind::Pack);
  EXPECT_EQ(read_file(target / "old"), "old");
}

TEST(TemplatePackage, RoundTripsAndNeedsTheRightPassword) {
  TempDir dir;
  auto provider = std::make_shared<FixedPassword>("right");
  const ClipPackageService service(std::string(ClipPackageService::kDefaultSalt), provider);
  const ClipTemplateBundle bundle = template_bundle(dir.path(), "t1");
  auto package = service.pack_template(bundle, dir / "out");
  ASSERT_TRUE(package) << package.error().to_string();
  EXPECT_EQ(package->path.filename(), "t1.cliptplpack");
  EXPECT_EQ(package->template_.id, "t1");
  EXPECT_TRUE(*pack::is_7z_encrypted(package->path, dir.path()));

  const fs::path target = dir / "dest" / "t1.cliptplbundle";
  provider->password_ = "wrong";
  base::log::ScopedLogCapture capture(base::log::Level::Debug);
  auto refused = service.unpack_template(package->path, target);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), template_::TemplateError::Kind::Pack);
  EXPECT_FALSE(fs::exists(target));
  const auto record = capture.sink().find_event("unpack.failed");
  ASSERT_TRUE(record);
  EXPECT_EQ(*record->field("kind"), "template");
  EXPECT_EQ(*record->field("pwd_derived"), "true");
  EXPECT_EQ(*record->field("has_master_password"), "true");

  provider->password_ = "right";
  dir.write("dest/t1.cliptplbundle/old", "old");
  auto unpacked = service.unpack_template(package->path, target);
  ASSERT_TRUE(unpacked) << unpacked.error().to_string();
  EXPECT_EQ(unpacked->summary(), bundle.summary());
  EXPECT_FALSE(fs::exists(target / "old"));
  EXPECT_EQ(*unpacked->load_template(), package->template_);
}

TEST(TemplatePackage, FailuresNameTheFailingStep) {
  TempDir dir;
  const ClipTemplateBundle bundle = template_bundle(dir.path(), "t1");
  fs::remove(bundle.path() / "template.cliptpl");
  auto through_service = service_with(std::nullopt).pack_template(bundle, dir / "out");
  ASSERT_FALSE(through_service);
  EXPECT_EQ(through_service.error().to_string(), "Template error: Missing template file");
  auto direct = pack_template_bundle_to_path(bundle, dir / "out", std::nullopt);
  ASSERT_FALSE(direct);
  EXPECT_EQ(direct.error().to_string(),
            "Template error: Failed to load template: Template error: Missing template file");

  Template escaping;
  escaping.id = "../escaped";
  dir.write(
      "escaping.cliptplbundle/summary.cliptplsummary",
      stored_json::pretty(to_json_value(template_::ClipTemplateSummary::from_template(escaping))));
  dir.write("escaping.cliptplbundle/template.cliptpl",
            stored_json::pretty(to_json_value(escaping)));
  auto escaped = pack_template_bundle_to_path(
      *ClipTemplateBundle::try_from(dir / "escaping.cliptplbundle"), dir / "out", std::nullopt);
  ASSERT_FALSE(escaped);
  EXPECT_EQ(escaped.error().to_string(), "Template error: Invalid template id: ../escaped");
  EXPECT_FALSE(fs::exists(dir / "escaped.cliptplpack"));

  dir.write("file", "x");
  auto no_dir = pack_template_bundle_to_path(bundle, dir / "file" / "out", std::nullopt);
  ASSERT_FALSE(no_dir);
  EXPECT_EQ(no_dir.error().to_string().rfind("Template error: Failed to create directory: ", 0),
            0u);

  auto missing =
      unpack_template_bundle_from_path(dir / "none.cliptplpack", dir / "t", UnpackKeys{});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().to_string(), "Pack: Io: No such file or directory (os error 2)");
  auto missing_doc = unpack_doc_bundle_from_path(dir / "none.clipddarire", dir / "t", UnpackKeys{});
  ASSERT_FALSE(missing_doc);
  EXPECT_EQ(missing_doc.error().to_string(), "Io: No such file or directory (os error 2)");
}

}  // namespace
}  // namespace vantorel::kit::file::bundle
