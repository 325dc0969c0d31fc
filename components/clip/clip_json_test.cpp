#include "components/clip/clip_json.h"

#include <gtest/gtest.h>

#include "components/clip/json_test_support.h"

namespace vantorel::clip {
namespace {

using testing::rewrite;
using testing::via_buffered;
using testing::via_document;
using testing::via_text;

const char kWorkedExample[] =
    R"({"source":{"app":null,"site":null,"device":null,"sender":null},"content":{"items":[{"entries":[{"data":{"descriptor":{"type":"public.utf8-plain-text"},"storage":{"in_memory":[104,105]}}}]}],"change_time":1700000000000,"change_count":1}})";

TEST(ClipJson, WritesTheWorkedExample) {
  Clip clip;
  clip.content = ClipContent::from_plain_text("hi", EpochMillis::from_unsigned(1700000000000));
  const std::string text = to_json(clip);
  EXPECT_EQ(text, kWorkedExample);
  EXPECT_EQ(text.size(), 236u);
  EXPECT_EQ(to_json(clip), text);
  const auto content = nlohmann::json::parse(text)["content"];
  auto back = from_json_document<ClipContent>(content);
  ASSERT_TRUE(back) << back.error().to_string();
  EXPECT_EQ(*back, clip.content);
}

TEST(ClipJson, ContentOptionalMembers) {
  ClipContent c = ClipContent::from_plain_text("", EpochMillis::from_unsigned(5));
  c.items.clear();
  EXPECT_EQ(to_json(c), R"({"items":[],"change_time":5,"change_count":1})");
  c.types = 0;
  c.source_language = "";
  EXPECT_EQ(to_json(c),
            R"({"items":[],"change_time":5,"change_count":1,"types":0,"source_language":""})");
  c.items.push_back(ClipItem{});
  EXPECT_EQ(rewrite<ClipContent>(to_json(c)), to_json(c));
  EXPECT_EQ(
      rewrite<ClipContent>(
          R"({"items":[],"change_time":1,"change_count":2,"types":null,"source_language":null,"x":[{}]})"),
      R"({"items":[],"change_time":1,"change_count":2})");
  EXPECT_EQ(rewrite<ClipContent>(R"([[],1,2])"),
            R"({"items":[],"change_time":1,"change_count":2})");
  EXPECT_EQ(rewrite<ClipContent>(R"([[],1,2,3])"),
            R"({"items":[],"change_time":1,"change_count":2,"types":3})");
  EXPECT_EQ(rewrite<ClipContent>(R"([[],1,2,null,"go"])"),
            R"({"items":[],"change_time":1,"change_count":2,"source_language":"go"})");
  EXPECT_EQ(
      rewrite<ClipContent>(R"({"change_count":2,"items":[],"change_time":18446744073709551615})"),
      R"({"items":[],"change_time":18446744073709551615,"change_count":2})");
}

struct Case {
  std::string input;
  std::string expected;
};

TEST(ClipJson, ContentErrorsFromADocument) {
  const Case cases[] = {
      {R"({})", "missing field `items`"},
      {R"({"items":[]})", "missing field `change_time`"},
      {R"({"items":[],"change_time":1})", "missing field `change_count`"},
      {R"([[],1])", "invalid length 2, expected struct ClipContent with 5 elements"},
      {R"([[],1,2,null,null,6])", "invalid length 6, expected fewer elements in array"},
      {R"({"items":[],"change_time":1,"change_count":1,"types":4294967296})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"items":[],"change_time":1,"change_count":1,"types":-1})",
       "invalid value: integer `-1`, expected u32"},
      {R"({"items":[],"change_time":1.5,"change_count":1})",
       "invalid type: floating point `1.5`, expected u64"},
      {R"({"items":[],"change_time":-1,"change_count":1})",
       "invalid value: integer `-1`, expected u64"},
      {R"({"items":[],"change_time":"5","change_count":1})",
       "invalid type: string \"5\", expected u64"},
      {R"({"items":{},"change_time":1,"change_count":1})",
       "invalid type: map, expected a sequence"},
      {R"({"items":[[]],"change_time":1,"change_count":1})",
       "invalid length 0, expected struct ClipItem with 1 element"},
      {R"({"items":[{}],"change_time":1,"change_count":1})", "missing field `entries`"},
      {R"({"items":[{"entries":["data"]}],"change_time":1,"change_count":1})",
       "data did not match any variant of untagged enum ClipEntryCompat"},
      {R"({"items":[{"entries":[{"text":{}}]}],"change_time":1,"change_count":1})",
       "data did not match any variant of untagged enum ClipEntryCompat"},
      {R"({"items":[{"entries":[{"data":{"descriptor":{"type":"a"},"storage":{"in_memory":[]}},"file":{}}]}],"change_time":1,"change_count":1})",
       "data did not match any variant of untagged enum ClipEntryCompat"},
      {"null", "invalid type: null, expected struct ClipContent"},
  };
  for (const auto& c : cases) EXPECT_EQ(via_document<ClipContent>(c.input), c.expected) << c.input;
}

TEST(ClipJson, ContentErrorsFromTextCarryPositions) {
  const Case cases[] = {
      {R"({"items":[{"entries":["data"]}],"change_time":1,"change_count":1})",
       "data did not match any variant of untagged enum ClipEntryCompat at line 1 column 29"},
      {R"({"items":[],"change_time":-1,"change_count":1})",
       "invalid value: integer `-1`, expected u64 at line 1 column 28"},
      {R"({"items":[]})", "missing field `change_time` at line 1 column 12"},
      {R"([[],1,2,null,null,6])", "trailing characters at line 1 column 19"},
      {R"({"items":[{"entries":[{"data":{"descriptor":{"type":"a"},"storage":{"in_memory":[1,]}}}]}]})",
       "trailing comma at line 1 column 84"},
  };
  for (const auto& c : cases) EXPECT_EQ(via_text<ClipContent>(c.input), c.expected) << c.input;
}

TEST(ClipJson, EntryTagsHaveTwoSpellings) {
  EXPECT_EQ(
      rewrite<ClipEntry>(R"({"Data":{"descriptor":{"type":"t"},"storage":{"InMemory":[1]}}})"),
      R"({"data":{"descriptor":{"type":"t"},"storage":{"in_memory":[1]}}})");
  const std::string file =
      R"({"File":{"asset":{"reference":{"id":{"query":"q"},"path":{"Unix":"/a"},"type":"File","size":1}},"descriptor":{"type":"public.data"}}})";
  EXPECT_EQ(
      rewrite<ClipEntry>(file),
      R"({"file":{"descriptor":{"type":"public.data"},"asset":{"reference":{"id":{"query":"q"},"path":{"unix":"/a"},"type":"file","size":1},"file":null}}})");
}

TEST(ClipJson, StorageForms) {
  EXPECT_EQ(rewrite<ClipDataStorage>(R"({"InMemory":[104,105]})"), R"({"in_memory":[104,105]})");
  EXPECT_EQ(rewrite<ClipDataStorage>(R"({"in_memory":[]})"), R"({"in_memory":[]})");
  const std::string asset =
      R"({"reference":{"id":{"query":"q"},"path":{"unix":"/a"},"type":"file","size":3},"file":{"id":{"query":"r"},"path":{"unix":"/b"},"type":"file","size":3}})";
  EXPECT_EQ(rewrite<ClipDataStorage>(R"({"OnDisk":)" + asset + "}"),
            R"({"on_disk":)" + asset + "}");
  const std::string mismatch =
      "data did not match any variant of untagged enum ClipDataStorageCompat";
  for (const char* bad :
       {R"({"in_memory":[256]})", R"({"in_memory":[-1]})", R"({"in_memory":[1.5]})",
        R"({"in_memory":["1"]})", R"({"in_memory":"aGk="})", R"({"in_memory":[],"on_disk":{}})",
        R"("in_memory")", "null", "{}"}) {
    EXPECT_EQ(via_document<ClipDataStorage>(bad), mismatch) << bad;
    EXPECT_EQ(via_buffered<ClipDataStorage>(bad), mismatch) << bad;
    EXPECT_EQ(via_text<ClipDataStorage>(bad), mismatch) << bad;
  }
}

TEST(ClipJson, OptionalStorage) {
  EXPECT_EQ(rewrite<std::optional<ClipDataStorage>>("  null"), "null");
  EXPECT_EQ(rewrite<std::optional<ClipDataStorage>>(R"({"in_memory":[7]})"),
            R"({"in_memory":[7]})");
  EXPECT_EQ(via_text<std::optional<ClipDataStorage>>("nul"),
            "EOF while parsing a value at line 1 column 3");
}

TEST(ClipJson, DataAndDescriptor) {
  const std::string data = R"({"descriptor":{"type":"t"},"storage":{"in_memory":[1,2]}})";
  EXPECT_EQ(rewrite<ClipData>(R"([{"type":"t"},{"in_memory":[1,2]}])"), data);
  EXPECT_EQ(rewrite<ClipData>(
                R"({"storage":{"in_memory":[1,2]},"x":null,"descriptor":{"type":"t","y":1}})"),
            data);
  const Case document_cases[] = {
      {R"({"descriptor":{"type":"t"},"storage":null})",
       "data did not match any variant of untagged enum ClipDataStorageCompat"},
      {R"({"descriptor":{"type":"t"}})", "missing field `storage`"},
      {R"({})", "missing field `descriptor`"},
      {"[]", "invalid length 0, expected struct ClipData with 2 elements"},
      {R"([{"type":"t"}])", "invalid length 1, expected struct ClipData with 2 elements"},
      {R"([{"type":"t"},{"in_memory":[]},1])",
       "invalid length 3, expected fewer elements in array"},
      {"5", "invalid type: integer `5`, expected struct ClipData"},
  };
  for (const auto& c : document_cases)
    EXPECT_EQ(via_document<ClipData>(c.input), c.expected) << c.input;
  EXPECT_EQ(via_buffered<ClipData>(R"([{"type":"t"},{"in_memory":[]},1])"),
            "invalid length 3, expected 2 elements in sequence");
  EXPECT_EQ(via_text<ClipData>(R"([{"type":"t"},{"in_memory":[]},1])"),
            "trailing characters at line 1 column 32");
  EXPECT_EQ(via_text<ClipData>(R"({"descriptor":{"type":"t"},"descriptor":{"type":"t"}})"),
            "duplicate field `descriptor` at line 1 column 39");
  EXPECT_EQ(via_buffered<ClipDescriptor>(R"({"type":"a","type":"b"})"), "duplicate field `type`");
  EXPECT_EQ(via_document<ClipDescriptor>("[]"),
            "invalid length 0, expected struct ClipDescriptor with 1 element");
  EXPECT_EQ(via_buffered<ClipDescriptor>(R"(["a","b"])"),
            "invalid length 2, expected 1 element in sequence");
  EXPECT_EQ(via_text<ClipDescriptor>(R"(["a","b"])"), "trailing characters at line 1 column 6");
  EXPECT_EQ(via_document<ClipDescriptor>(R"({"type":1})"),
            "invalid type: integer `1`, expected a string");
}

TEST(ClipJson, FileReferences) {
  const std::string ref =
      R"({"id":{"query":"abc"},"path":{"unix":"/tmp/a.txt"},"type":"file","size":5})";
  EXPECT_EQ(rewrite<ClipFileRef>(ref), ref);
  EXPECT_EQ(rewrite<ClipFileRef>(
                R"({"size":0,"type":"Directory","path":{"Unix":"/d"},"id":["x"],"extra":[1]})"),
            R"({"id":{"query":"x"},"path":{"unix":"/d"},"type":"directory","size":0})");
  EXPECT_EQ(
      rewrite<ClipFileRef>(R"([{"query":"x"},{"windows":"C:\\Temp\\a.txt"},{"symlink":null},1])"),
      R"({"id":{"query":"x"},"path":{"windows":"C:\\Temp\\a.txt"},"type":"symlink","size":1})");
  ClipFileRef odd{ClipFileId{"q"}, OsPath::unix_path("/a\"b\nc"), ClipFileType::kUnknown, 0};
  EXPECT_EQ(*from_json_text<ClipFileRef>(to_json(odd)), odd);
  const std::string kinds =
      "unknown variant `dir`, expected one of `Unknown`, `unknown`, `File`, `file`, `Directory`, "
      "`directory`, `Symlink`, `symlink`";
  EXPECT_EQ(
      via_text<ClipFileRef>(R"({"id":{"query":"x"},"path":{"unix":"/d"},"type":"dir","size":0})"),
      kinds + " at line 1 column 53");
  EXPECT_EQ(via_document<ClipFileRef>(
                R"({"id":{"query":"x"},"path":{"unix":"/d"},"type":"FILE","size":0})"),
            "unknown variant `FILE`, expected one of `Unknown`, `unknown`, `File`, `file`, "
            "`Directory`, `directory`, `Symlink`, `symlink`");
  const Case path_cases[] = {
      {R"({"id":{"query":"x"},"path":"/tmp/a.txt","type":"file","size":0})",
       "data did not match any variant of untagged enum OsPathCompat"},
      {R"({"id":{"query":"x"},"path":{"unix":"/a","windows":"b"},"type":"file","size":0})",
       "data did not match any variant of untagged enum OsPathCompat"},
      {R"({"id":{"query":"x"},"path":{"unix":"/a"},"type":"file","size":-1})",
       "invalid value: integer `-1`, expected u64"},
      {R"({"id":{"query":"x"},"path":{"unix":"/a"},"type":"file","size":1.5})",
       "invalid type: floating point `1.5`, expected u64"},
      {R"({"id":{"query":"x"},"path":{"unix":"/a"},"type":"file"})", "missing field `size`"},
      {R"({"path":{"unix":"/a"}})", "missing field `id`"},
      {R"({"id":{},"path":{"unix":"/a"},"type":"file","size":1})", "missing field `query`"},
      {R"({"id":[],"path":{"unix":"/a"},"type":"file","size":1})",
       "invalid length 0, expected struct ClipFileId with 1 element"},
      {R"([{"query":"x"},{"unix":"/a"}])",
       "invalid length 2, expected struct ClipFileRef with 4 elements"},
      {R"({"id":{"query":"x"},"path":{"unix":"/a"},"type":{"file":1},"size":0})",
       "invalid type: integer `1`, expected unit"},
  };
  for (const auto& c : path_cases)
    EXPECT_EQ(via_document<ClipFileRef>(c.input), c.expected) << c.input;
  EXPECT_EQ(via_buffered<ClipFileRef>(R"({"id":{"query":"x"},"id":{"query":"y"}})"),
            "duplicate field `id`");
  EXPECT_EQ(via_buffered<ClipFileRef>(R"([{"query":"x"},{"unix":"/a"},"file",1,2])"),
            "invalid length 5, expected 4 elements in sequence");
}

TEST(ClipJson, FileAssets) {
  const std::string ref = R"({"id":{"query":"q"},"path":{"unix":"/a"},"type":"file","size":1})";
  EXPECT_EQ(rewrite<ClipFileAsset>(R"({"reference":)" + ref + "}"),
            R"({"reference":)" + ref + R"(,"file":null})");
  EXPECT_EQ(rewrite<ClipFileAsset>("[" + ref + "," + ref + "]"),
            R"({"reference":)" + ref + R"(,"file":)" + ref + "}");
  const std::string mismatch =
      "data did not match any variant of untagged enum ClipFileAssetCompat";
  EXPECT_EQ(via_document<ClipFileAsset>("[" + ref + "]"), mismatch);
  EXPECT_EQ(via_document<ClipFileAsset>(R"({"file":null})"), mismatch);
  EXPECT_EQ(via_document<ClipFileAsset>(R"({"reference":{"id":{"query":"q"}}})"), mismatch);
}

TEST(ClipJson, FilePreviews) {
  const std::string file =
      R"({"descriptor":{"type":"public.data"},"asset":{"reference":{"id":{"query":"q"},"path":{"unix":"/a"},"type":"file","size":1},"file":null}})";
  EXPECT_EQ(rewrite<ClipFile>(file), file);
  auto list = from_json_buffered<std::vector<ClipFile>>(*base::json::from_text(
      "[" + file + "," + file + "]", [](auto& d) { return d.read_buffered(); }));
  ASSERT_TRUE(list);
  EXPECT_EQ(list->size(), 2u);
  EXPECT_EQ(via_document<ClipFile>(R"({"x":{}})"), "missing field `descriptor`");
  // A parsed document presents "asset" before "descriptor", so the asset fails first.
  EXPECT_EQ(via_document<ClipFile>(R"({"asset":{}})"),
            "data did not match any variant of untagged enum ClipFileAssetCompat");
  EXPECT_EQ(via_document<ClipFile>(R"({"descriptor":{"type":"a"}})"), "missing field `asset`");
  EXPECT_EQ(via_document<ClipFile>(R"([{"type":"a"}])"),
            "invalid length 1, expected struct ClipFile with 2 elements");
}

}  // namespace
}  // namespace vantorel::clip

namespace vantorel::clip {
namespace {

// Every truncation and a spread of corrupted bytes of a valid text must fail cleanly.
TEST(ClipJson, DamagedTextFailsCleanly) {
  Clip clip;
  clip.content = ClipContent::from_plain_text("h\"i\n", EpochMillis::from_unsigned(7));
  clip.content.items.push_back(ClipItem{{ClipEntry{ClipFile{
      ClipDescriptor("public.data"),
      ClipFileAsset{ClipFileRef{ClipFileId{"q"}, OsPath::unix_path("/a"), ClipFileType::kFile, 1},
                    std::nullopt}}}}});
  clip.source.app = ClipApp{ClipWindowsApp::create("p", "c", std::nullopt), std::nullopt};
  clip.source.device = ClipDevice{"i", "n", "m", "o", "t", std::vector<std::string>{"a"}};
  const std::string content = to_json(clip.content);
  const std::string source = to_json(clip.source);
  ASSERT_TRUE(from_json_text<ClipContent>(content));
  ASSERT_TRUE(from_json_text<ClipSource>(source));
  for (std::size_t n = 0; n < content.size(); ++n) {
    EXPECT_FALSE(from_json_text<ClipContent>(content.substr(0, n))) << n;
  }
  for (std::size_t n = 0; n < source.size(); ++n) {
    EXPECT_FALSE(from_json_text<ClipSource>(source.substr(0, n))) << n;
  }
  const char replacements[] = {'{', '}', '[', ']', '"', ',', ':', '\\', '0', 'x', '\0', '\xff'};
  for (std::size_t i = 0; i < content.size(); ++i) {
    for (char r : replacements) {
      std::string damaged = content;
      damaged[i] = r;
      auto result = from_json_text<ClipContent>(damaged);
      if (!result) {
        EXPECT_FALSE(result.error().message().empty());
      }
    }
  }
}

}  // namespace
}  // namespace vantorel::clip
