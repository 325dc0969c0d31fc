#include "components/kit/file/bundle/package.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "components/base/crypto/random.h"
#include "components/base/log/capture_sink.h"
#include "components/kit/file/pack/vnpack_writer.h"
#include "tests/support/temp_dir.h"

namespace vantorel::kit::file::bundle {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;

class FixedPassword final : public PasswordProvider {
 public:
  explicit FixedPassword(std::optional<std::string> password) : password_(std::move(password)) {}
  std::optional<std::string> get_master_password() const override {
    ++calls;
    return password_;
  }
  std::optional<std::string> password_;
  mutable int calls = 0;
};

clip::ClipData memory_data(std::string_view type, base::ByteView bytes) {
  return {clip::ClipDescriptor(std::string(type)),
          clip::ClipDataStorage::from_bytes(clip::ClipBytes::from_text(base::as_chars(bytes)))};
}

ClipBundle save(const fs::path& dir, std::vector<clip::ClipEntry> entries) {
  clip::Clip clip;
  clip.content.items = {clip::ClipItem{std::move(entries)}};
  auto bundle = save_as_bundle(clip, dir, FileAction::None);
  EXPECT_TRUE(bundle) << bundle.error().to_string();
  return *bundle;
}

ClipBundle text_bundle(const fs::path& dir, std::string_view text = "hello pack") {
  return save(dir, {{memory_data("public.utf8-plain-text", base::as_bytes(text))}});
}

TEST(PackageService, SecretsDependOnPasswordSaltAndId) {
  auto provider = std::make_shared<FixedPassword>("pw");
  const ClipPackageService service("Vantorel", provider);
  const auto a = service.derive_secret("clip-a");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->archive_password.size(), 64u);
  EXPECT_EQ(a->archive_password.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(a->key_material, "pwVantorelclip-a");
  EXPECT_EQ(a->selector, "clip-a");
  EXPECT_EQ(service.derive_secret("clip-a")->archive_password, a->archive_password);
  EXPECT_NE(service.derive_secret("clip-b")->archive_password, a->archive_password);
  EXPECT_NE(ClipPackageService("Otherslt", provider).derive_secret("clip-a")->archive_password,
            a->archive_password);
  EXPECT_EQ(service.realtime_key_material("clip-a"),
            service.vnpack_key_material(*pack::KdfSelector::create("clip-a")));

  const int before = provider->calls;
  EXPECT_FALSE(service.derive_secret(""));
  EXPECT_EQ(provider->calls, before);  // an empty id never asks
  EXPECT_FALSE(
      ClipPackageService("Vantorel", std::make_shared<FixedPassword>("")).derive_secret("x"));
  EXPECT_FALSE(ClipPackageService("Vantorel", std::make_shared<FixedPassword>(std::nullopt))
                   .derive_secret("x"));
}

TEST(PackageService, PresetsOfBundles) {
  ClipSummary summary;
  auto add = [&](std::string type, std::uint64_t size) {
    summary.content.items.push_back(ClipItemSummary{{{clip_summary::ClipEntrySummary::Data{
        {"id", clip::ClipDescriptor(std::move(type)), size}}}}});
  };
  add("public.plain-text", 100'000'000);
  EXPECT_EQ(bundle_preset(summary).preset, 5u);
  add("public.jpeg", 10);
  EXPECT_EQ(bundle_preset(summary).preset, 4u);
  EXPECT_EQ(bundle_preset(summary).total_size, 100'000'010u);
  ClipSummary images;
  images.content.items.push_back(ClipItemSummary{
      {{clip_summary::ClipEntrySummary::Data{{"id", clip::ClipDescriptor("public.png"), 5}}}}});
  EXPECT_EQ(bundle_preset(images).preset, 0u);
  EXPECT_EQ(bundle_preset(ClipSummary{}).preset, 0u);
}

TEST(PackageService, FormatFollowsTheSwitchAndTheSize) {
  TempDir dir;
  const base::Bytes image = base::random_bytes(VNPACK_MIN_SOURCE_BYTES);
  const ClipBundle exact = save(dir / "a", {{memory_data("public.png", image)}});
  const ClipBundle short_by_one =
      save(dir / "b", {{memory_data("public.png", base::ByteView(image).first(image.size() - 1))}});
  const ClipBundle with_text =
      save(dir / "c", {{memory_data("public.png", image)},
                       {memory_data("public.plain-text", base::as_bytes("t"))}});
  auto is_stream = [&](const ClipBundle& b) {
    auto package =
        pack_to_path_with_secret(b, dir / "out", nullptr, VnPackWritePolicy::FollowGlobalSwitch);
    EXPECT_TRUE(package) << package.error().to_string();
    EXPECT_EQ(package->pack_len.has_value(), package->pack_digest.has_value());
    EXPECT_EQ(package->path.filename(), b.summary().id + ".clippack");
    return package->pack_len.has_value();
  };
  EXPECT_FALSE(is_stream(exact));  // the switch is off by default
  VNPACK_WRITE_ENABLED = true;
  EXPECT_TRUE(is_stream(exact));
  EXPECT_FALSE(is_stream(short_by_one));
  EXPECT_FALSE(is_stream(with_text));
  VNPACK_WRITE_ENABLED = false;
}

TEST(PackageService, AnEmptyIdIsRefusedForStreamPacksBeforeWriting) {
  TempDir dir;
  ClipBundle bundle = text_bundle(dir.path());
  bundle.summary().id.clear();
  auto package =
      pack_to_path_with_secret(bundle, dir / "out", nullptr, VnPackWritePolicy::ForceVnPack);
  ASSERT_FALSE(package);
  ASSERT_TRUE(package.error().pack_error());
  EXPECT_EQ(package.error().pack_error()->kind(), pack::Error::Kind::VnPackUnsupportedSelector);
  for (const auto& artifact : fs::directory_iterator(dir / "out")) {
    EXPECT_TRUE(fs::is_empty(artifact.path()));
  }
}

TEST(PackageService, PacksUnpackOnlyWithTheirPasswordAndFailuresAreRecorded) {
  TempDir dir;
  auto provider = std::make_shared<FixedPassword>("right");
  const ClipPackageService service(std::string(ClipPackageService::kDefaultSalt), provider);
  for (VnPackWritePolicy policy :
       {VnPackWritePolicy::ForceSevenZ, VnPackWritePolicy::ForceVnPack}) {
    const ClipPackageService writer(std::string(ClipPackageService::kDefaultSalt), provider,
                                    policy);
    const ClipBundle bundle = text_bundle(dir / "src");
    auto package = writer.pack(bundle, dir / "out");
    ASSERT_TRUE(package) << package.error().to_string();
    const fs::path target = dir / "dest" / (bundle.summary().id + ".clipbundle");
    auto unpacked = service.unpack(package->path, target);
    ASSERT_TRUE(unpacked) << unpacked.error().to_string();
    EXPECT_EQ(unpacked->summary(), bundle.summary());
    EXPECT_EQ(unpacked->path(), target);

    provider->password_ = "wrong";
    base::log::ScopedLogCapture capture;
    fs::remove_all(target);
    auto refused = service.unpack(package->path, target);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), package::Error::Kind::Pack);
    EXPECT_FALSE(fs::exists(target));
    auto record = capture.sink().find_event("unpack.failed");
    ASSERT_TRUE(record);
    EXPECT_EQ(*record->field("has_master_password"), "true");
    EXPECT_EQ(*record->field("pwd_derived"), "true");
    EXPECT_EQ(*record->field("kind"), "clip");
    provider->password_ = "right";
    for (const auto& e : fs::directory_iterator(dir / "dest")) {
      EXPECT_FALSE(e.path().filename().string().starts_with(".vn-")) << e.path();
    }
  }
}

TEST(PackageService, PackFileNamesMustEndInClippack) {
  TempDir dir;
  const ClipPackageService service("Vantorel", std::make_shared<FixedPassword>(std::nullopt));
  for (const char* name : {"x.CLIPPACK", "x.clippack.tmp", ".clippack", "noext"}) {
    auto result = service.unpack(dir.write(name, "data"), dir / "target");
    ASSERT_FALSE(result) << name;
    EXPECT_EQ(result.error().to_string(), "InvalidFilename");
  }
  EXPECT_FALSE(fs::exists(dir / "target"));
  EXPECT_EQ(pack_file_id("/x/a.b.clippack", "clippack"), "a.b");
}

TEST(PackageService, UnpackingReplacesABundleOrLeavesItAsItWas) {
  TempDir dir;
  const ClipPackageService service("Vantorel", std::make_shared<FixedPassword>(std::nullopt));
  const ClipBundle bundle = text_bundle(dir / "src");
  auto package = service.pack(bundle, dir / "out");
  ASSERT_TRUE(package);
  const fs::path target = dir / "dest" / "x.clipbundle";
  dir.write("dest/x.clipbundle/old", "old");
  ASSERT_TRUE(service.unpack(package->path, target));
  EXPECT_FALSE(fs::exists(target / "old"));
  dir.write("dest/x.clipbundle/old", "old");
  std::string damaged = read_file(package->path);
  damaged.resize(damaged.size() / 2);
  const fs::path broken = dir.write("broken/" + bundle.summary().id + ".clippack", damaged);
  EXPECT_FALSE(service.unpack(broken, target));
  EXPECT_EQ(read_file(target / "old"), "old");
}

TEST(PackageService, ProgressStaysBelowTheLengthUntilTheBundleIsInPlace) {
  TempDir dir;
  const ClipBundle bundle =
      save(dir / "src", {{memory_data("public.png", base::random_bytes(300'000))}});
  auto package =
      pack_to_path_with_secret(bundle, dir / "out", nullptr, VnPackWritePolicy::ForceVnPack);
  ASSERT_TRUE(package);
  const std::uint64_t length = fs::file_size(package->path);
  std::vector<std::uint64_t> reports;
  auto unpacked =
      unpack_from_path_with_keys_and_progress(package->path, dir / "dest" / "b", UnpackKeys{},
                                              [&](std::uint64_t n) { reports.push_back(n); });
  ASSERT_TRUE(unpacked) << unpacked.error().to_string();
  ASSERT_GE(reports.size(), 2u);
  EXPECT_EQ(reports.back(), length);
  for (std::size_t i = 0; i + 1 < reports.size(); ++i) {
    EXPECT_LT(reports[i], length);
    if (i > 0) {
      EXPECT_GE(reports[i], reports[i - 1]);
    }
  }
  // A 7z pack reports only its completion.
  auto sevenz =
      pack_to_path_with_secret(bundle, dir / "out7", nullptr, VnPackWritePolicy::ForceSevenZ);
  ASSERT_TRUE(sevenz);
  reports.clear();
  ASSERT_TRUE(
      unpack_from_path_with_keys_and_progress(sevenz->path, dir / "dest" / "c", UnpackKeys{},
                                              [&](std::uint64_t n) { reports.push_back(n); }));
  EXPECT_EQ(reports, std::vector<std::uint64_t>{fs::file_size(sevenz->path)});
}

TEST(PackageService, AStreamPackMustCarryTheBundleItNames) {
  TempDir dir;
  const ClipBundle bundle = text_bundle(dir / "src");
  const bundle::PackSecret secret{"", "material", "someone-else"};
  auto written = pack::compress_to_path_vnpack(bundle.path(), bundle.summary().id,
                                               dir / "p.clippack", &secret, 0);
  ASSERT_TRUE(written);
  UnpackKeys keys;
  keys.key_context = [](const pack::KdfSelector&) -> std::optional<base::Bytes> {
    return base::Bytes{'m', 'a', 't', 'e', 'r', 'i', 'a', 'l'};
  };
  keys.expected_selector = "someone-else";
  auto unpacked = unpack_from_path_with_keys_and_progress(dir / "p.clippack", dir / "dest" / "t",
                                                          keys, [](std::uint64_t) {});
  ASSERT_FALSE(unpacked);
  EXPECT_EQ(unpacked.error().to_string(),
            "Pack: VnPackIdentityMismatch: package declares someone-else, but carries " +
                bundle.summary().id);
  EXPECT_FALSE(fs::exists(dir / "dest" / "t"));
}

TEST(PackageService, InMemoryPacks) {
  TempDir dir;
  const ClipBundle bundle = text_bundle(dir / "src");
  for (const std::optional<std::string>& password :
       {std::optional<std::string>(), std::optional<std::string>(""),
        std::optional<std::string>("pw")}) {
    auto bytes = pack_to_bytes(bundle, password);
    ASSERT_TRUE(bytes) << bytes.error().to_string();
    const fs::path target = dir / "dest" / ("t-" + password.value_or("none"));
    if (password && !password->empty()) {
      EXPECT_FALSE(unpack_from_bytes(*bytes, target, std::nullopt));
      EXPECT_FALSE(fs::exists(target));
    }
    auto unpacked = unpack_from_bytes(*bytes, target, password);
    ASSERT_TRUE(unpacked) << unpacked.error().to_string();
    EXPECT_EQ(unpacked->summary(), bundle.summary());
  }
}

}  // namespace
}  // namespace vantorel::kit::file::bundle
