#include "components/pasteboard/universal_type.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "components/pasteboard/uniform_type_identifiers.h"

namespace vantorel::pasteboard::universal_type {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using uniform_type_identifiers::UTType;

std::vector<std::string> texts(std::span<const std::string_view> list) {
  return {list.begin(), list.end()};
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::vector<std::string> listed_record_names() {
  std::ifstream in(std::filesystem::path(VANTOREL_PASTEBOARD_TESTDATA) /
                   "type_identifier_list.txt");
  EXPECT_TRUE(in.is_open());
  std::vector<std::string> names;
  std::string line;
  bool in_records = false;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      in_records = line == "[records]";
      continue;
    }
    if (in_records) names.push_back(line);
  }
  return names;
}

TEST(UniversalTypes, HoldExactlyTheListedRecords) {
  std::vector<std::string> names;
  for (const auto& record : records()) names.emplace_back(record.name);
  auto listed = listed_record_names();
  ASSERT_EQ(listed.size(), 263u);
  EXPECT_EQ(names, listed);
}

TEST(UniversalTypes, EveryIdentifierIsARowOfTheTypeTable) {
  for (const auto& record : records()) {
    for (auto uti : record.utis) {
      EXPECT_NE(UTType::from_identifier(uti), nullptr) << record.name << ": " << uti;
    }
  }
  for (const auto& entry : BY_DIRECT_EXTENSION.entries()) {
    EXPECT_FALSE(entry.value.empty()) << entry.key;
    for (auto uti : entry.value) {
      EXPECT_NE(UTType::from_identifier(uti), nullptr) << entry.key << ": " << uti;
    }
  }
}

TEST(ByMimeType, MapsEveryLowerCasedMimeTypeOfEveryRecordToThatRecord) {
  std::size_t expected_keys = 0;
  for (const auto& record : records()) {
    for (const auto& list : {record.mime_types, record.alternate_mime_types}) {
      for (auto mime : list) {
        ++expected_keys;
        const auto* found = BY_MIME_TYPE.find(lower(mime));
        ASSERT_NE(found, nullptr) << mime;
        EXPECT_EQ(*found, &record) << mime << " names " << (*found)->name;
      }
    }
  }
  EXPECT_EQ(BY_MIME_TYPE.size(), expected_keys);
  EXPECT_EQ(BY_MIME_TYPE.size(), 337u);
  for (const auto& entry : BY_MIME_TYPE.entries()) {
    EXPECT_EQ(entry.key, lower(entry.key));
  }
}

TEST(ByMimeType, Mp3RecordIsComplete) {
  const UniversalType* mp3 = lookup_single(BY_MIME_TYPE, "AUDIO/MPEG");
  ASSERT_NE(mp3, nullptr);
  EXPECT_EQ(mp3, lookup_single(BY_MIME_TYPE, "audio/mpeg"));
  EXPECT_EQ(mp3->name, "mp3");
  EXPECT_THAT(texts(mp3->mime_types), ElementsAre("audio/mpeg", "audio/mp3"));
  EXPECT_THAT(texts(mp3->alternate_mime_types),
              ElementsAre("audio/mpeg3", "audio/mpg", "audio/x-mpeg", "audio/x-mpeg3",
                          "audio/x-mpg", "audio/x-mp3"));
  EXPECT_THAT(texts(mp3->utis), ElementsAre("public.mp3"));
  EXPECT_THAT(texts(mp3->extensions), ElementsAre("mp3", "mpga", "mp2", "mp2a", "m2a", "m3a"));
  EXPECT_EQ(mp3->description, "MPEG-1 Audio Layer III");
  for (const char* alternate : {"audio/x-mp3", "AUDIO/X-MPEG3", "audio/mpg"}) {
    EXPECT_EQ(lookup_single(BY_MIME_TYPE, alternate), mp3) << alternate;
  }
}

TEST(ByMimeType, NamedRecords) {
  const UniversalType* txt = lookup_single(BY_MIME_TYPE, "text/plain");
  ASSERT_NE(txt, nullptr);
  EXPECT_EQ(txt->name, "txt");
  EXPECT_THAT(texts(txt->utis), ElementsAre("public.plain-text"));
  EXPECT_THAT(texts(txt->extensions),
              ElementsAre("txt", "text", "conf", "def", "list", "log", "in", "ini", "asc", "po"));

  const UniversalType* pdf = lookup_single(BY_MIME_TYPE, "application/pdf");
  ASSERT_NE(pdf, nullptr);
  EXPECT_EQ(pdf->name, "pdf");
  EXPECT_THAT(texts(pdf->utis), ElementsAre("com.adobe.pdf"));

  const UniversalType* yaml = lookup_single(BY_MIME_TYPE, "application/x-yaml");
  ASSERT_NE(yaml, nullptr);
  EXPECT_EQ(yaml->name, "yaml");
  EXPECT_THAT(texts(yaml->alternate_mime_types), ::testing::Contains("application/x-yaml"));
  EXPECT_THAT(texts(yaml->mime_types), ::testing::Not(::testing::Contains("application/x-yaml")));
  EXPECT_THAT(texts(yaml->utis), ElementsAre("public.yaml"));
}

TEST(ByMimeType, UnknownKeysFindNothing) {
  EXPECT_EQ(lookup_single(BY_MIME_TYPE, "application/x-vantorel-unknown"), nullptr);
  EXPECT_EQ(lookup_single(BY_MIME_TYPE, ""), nullptr);
  EXPECT_EQ(lookup_single(BY_MIME_TYPE, "audio/mpeg "), nullptr);
}

TEST(ByDirectExtension, HasItsOwnKeysAndFixedOrders) {
  EXPECT_EQ(BY_DIRECT_EXTENSION.size(), 501u);
  EXPECT_THAT(texts(lookup_str_slice(BY_DIRECT_EXTENSION, "ts")),
              ElementsAre("public.mpeg-2-transport-stream"));
  EXPECT_THAT(texts(lookup_str_slice(BY_DIRECT_EXTENSION, "plist")),
              ElementsAre("com.apple.ascii-property-list", "com.apple.property-list",
                          "com.apple.binary-property-list", "com.apple.xml-property-list"));
  EXPECT_THAT(texts(lookup_str_slice(BY_DIRECT_EXTENSION, "PList")),
              ElementsAre("com.apple.ascii-property-list", "com.apple.property-list",
                          "com.apple.binary-property-list", "com.apple.xml-property-list"));
  // Extensions the type table knows but this map does not.
  EXPECT_THAT(lookup_str_slice(BY_DIRECT_EXTENSION, "woff"), IsEmpty());
  EXPECT_THAT(lookup_str_slice(BY_DIRECT_EXTENSION, "md"), IsEmpty());
  EXPECT_NE(UTType::from_filename_extension("woff"), nullptr);
  EXPECT_NE(UTType::from_filename_extension("md"), nullptr);
  EXPECT_THAT(lookup_str_slice(BY_DIRECT_EXTENSION, ""), IsEmpty());
}

TEST(ByDirectExtension, SeventeenKeysListSeveralTypes) {
  std::size_t several = 0;
  for (const auto& entry : BY_DIRECT_EXTENSION.entries()) {
    if (entry.value.size() > 1) ++several;
  }
  EXPECT_EQ(several, 17u);
}

TEST(ByDirectExtension, KeysAreLowerCaseAndListsHaveNoRepeats) {
  for (const auto& entry : BY_DIRECT_EXTENSION.entries()) {
    EXPECT_EQ(entry.key, lower(entry.key));
    std::set<std::string_view> seen(entry.value.begin(), entry.value.end());
    EXPECT_EQ(seen.size(), entry.value.size()) << entry.key;
  }
}

TEST(ByDirectExtension, FirstIdentifierOfCommonExtensions) {
  const std::pair<const char*, const char*> cases[] = {
      {"png", "public.png"},         {"JPG", "public.jpeg"},
      {"pdf", "com.adobe.pdf"},      {"html", "public.html"},
      {"zip", "public.zip-archive"}, {"mp3", "public.mp3"},
      {"txt", "public.plain-text"},  {"key", "com.apple.iWork.Keynote.key"},
  };
  for (const auto& [ext, uti] : cases) {
    auto list = lookup_str_slice(BY_DIRECT_EXTENSION, ext);
    ASSERT_FALSE(list.empty()) << ext;
    EXPECT_EQ(list.front(), uti) << ext;
  }
}

}  // namespace
}  // namespace vantorel::pasteboard::universal_type
