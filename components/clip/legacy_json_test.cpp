#include <gtest/gtest.h>

#include "components/clip/clip_json.h"
#include "components/clip/json_test_support.h"

namespace vantorel::clip {
namespace {

using testing::rewrite;
using testing::via_buffered;
using testing::via_document;
using testing::via_text;

std::string ref_with_path(const std::string& path) {
  return R"({"id":{"query":"q"},"path":)" + path + R"(,"type":"file","size":1})";
}

TEST(LegacyJson, PathsWhereverAPathIsRead) {
  const std::string expected = ref_with_path(R"({"unix":"/tmp/a.txt"})");
  for (const char* path :
       {R"({"Unix":{"inner":"/tmp/a.txt"}})", R"({"unix":["/tmp/a.txt"]})",
        R"({"Unix":"/tmp/a.txt"})", R"({"Unix":{"inner":"/tmp/a.txt","note":1}})"}) {
    EXPECT_EQ(rewrite<ClipFileRef>(ref_with_path(path)), expected) << path;
  }
  auto windows = from_json_text<OsPath>(R"({"windows":{"inner":"C:\\x"}})");
  ASSERT_TRUE(windows);
  EXPECT_EQ(*windows, OsPath::windows_path("C:\\x"));
  for (const char* bad : {R"({"Unix":{}})", R"({"Unix":[]})", R"({"Unix":["/a","/b"]})",
                          R"({"Unix":{"inner":1}})", R"({"Linux":{"inner":"/a"}})"}) {
    EXPECT_EQ(via_document<ClipFileRef>(ref_with_path(bad)),
              "data did not match any variant of untagged enum OsPathCompat")
        << bad;
  }
}

TEST(LegacyJson, Storage) {
  EXPECT_EQ(rewrite<ClipDataStorage>(R"({"InMemory":{"inner":[104,105]}})"),
            R"({"in_memory":[104,105]})");
  EXPECT_EQ(rewrite<ClipDataStorage>(R"({"in_memory":[[104,105]]})"), R"({"in_memory":[104,105]})");
  EXPECT_EQ(via_document<ClipDataStorage>(R"({"InMemory":{"inner":[256]}})"),
            "data did not match any variant of untagged enum ClipDataStorageCompat");
  const std::string legacy_ref = ref_with_path(R"({"Unix":{"inner":"/a"}})");
  EXPECT_EQ(
      rewrite<ClipDataStorage>(R"({"OnDisk":{"inner":{"reference":)" + legacy_ref + "}}}"),
      R"({"on_disk":{"reference":)" + ref_with_path(R"({"unix":"/a"})") + R"(,"file":null}})");
  EXPECT_EQ(
      rewrite<ClipDataStorage>(R"({"on_disk":{"inner":{"reference":)" + legacy_ref +
                               R"(,"file":null}}})"),
      R"({"on_disk":{"reference":)" + ref_with_path(R"({"unix":"/a"})") + R"(,"file":null}})");
}

TEST(LegacyJson, Assets) {
  const std::string legacy_ref = ref_with_path(R"({"Unix":{"inner":"/a"}})");
  const std::string current_ref = ref_with_path(R"({"unix":"/a"})");
  EXPECT_EQ(rewrite<ClipFileAsset>(R"({"reference":)" + legacy_ref + "}"),
            R"({"reference":)" + current_ref + R"(,"file":null})");
  EXPECT_EQ(rewrite<ClipFileAsset>("[" + legacy_ref + ",null]"),
            R"({"reference":)" + current_ref + R"(,"file":null})");
  // The current asset form reads older paths inside its references.
  const std::string mixed = R"({"reference":)" + legacy_ref + R"(,"file":)" +
                            ref_with_path(R"({"windows":"C:\\a"})") + "}";
  EXPECT_EQ(via_document<ClipFileAsset>(mixed), "ok");
}

TEST(LegacyJson, Entries) {
  const char legacy[] =
      R"({"Data": {"inner": {"descriptor": {"type": "public.html"}, "storage": {"InMemory": {"inner": [60, 98, 62]}}}}})";
  EXPECT_EQ(rewrite<ClipEntry>(legacy),
            R"({"data":{"descriptor":{"type":"public.html"},"storage":{"in_memory":[60,98,62]}}})");
  EXPECT_EQ(rewrite<ClipEntry>(R"({"data":[[{"type":"t"},{"in_memory":{"inner":[1]}}]]})"),
            R"({"data":{"descriptor":{"type":"t"},"storage":{"in_memory":[1]}}})");
  // A current entry may carry a legacy storage.
  EXPECT_EQ(rewrite<ClipEntry>(
                R"({"data":{"descriptor":{"type":"t"},"storage":{"InMemory":{"inner":[2]}}}})"),
            R"({"data":{"descriptor":{"type":"t"},"storage":{"in_memory":[2]}}})");
  // A legacy entry whose reference uses the current path form is refused.
  const std::string legacy_file_current_path =
      R"({"File":{"inner":{"descriptor":{"type":"public.data"},"asset":{"reference":)" +
      ref_with_path(R"({"unix":"/a"})") + "}}}}";
  EXPECT_EQ(via_document<ClipEntry>(legacy_file_current_path),
            "data did not match any variant of untagged enum ClipEntryCompat");
  // A current file entry with a legacy asset reads through the current entry form.
  const std::string current_file_legacy_asset =
      R"({"file":{"descriptor":{"type":"public.data"},"asset":{"reference":)" +
      ref_with_path(R"({"Unix":{"inner":"/a"}})") + "}}}";
  EXPECT_EQ(rewrite<ClipEntry>(current_file_legacy_asset),
            R"({"file":{"descriptor":{"type":"public.data"},"asset":{"reference":)" +
                ref_with_path(R"({"unix":"/a"})") + R"(,"file":null}}})");
  EXPECT_EQ(via_text<ClipEntry>(R"({"Data":{"inner":{"descriptor":{"type":"t"}}}})"),
            "data did not match any variant of untagged enum ClipEntryCompat");
}

TEST(LegacyJson, Senders) {
  const char* expected = R"({"app":null,"site":null,"device":null,"sender":{"sms":{"phone":"p"}}})";
  EXPECT_EQ(rewrite<ClipSource>(R"({"sender":{"sms":{"inner":{"phone":"p"}}}})"), expected);
  EXPECT_EQ(rewrite<ClipSource>(R"({"sender":{"sms":[["p"]]}})"), expected);
  EXPECT_EQ(rewrite<ClipSource>(R"({"sender":{"email":{"inner":["e"]}}})"),
            R"({"app":null,"site":null,"device":null,"sender":{"email":{"email":"e"}}})");
  EXPECT_EQ(via_document<ClipSource>(R"({"sender":{"Sms":{"inner":{"phone":"p"}}}})"),
            "data did not match any variant of untagged enum ClipSenderCompat");
  EXPECT_EQ(via_buffered<ClipSource>(R"({"sender":{"Sms":{"inner":{"phone":"p"}}}})"),
            "data did not match any variant of untagged enum ClipSenderCompat");
}

}  // namespace
}  // namespace vantorel::clip
