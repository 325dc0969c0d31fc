#include "components/pasteboard/uniform_type_identifiers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "components/base/crypto/random.h"

namespace vantorel::pasteboard::uniform_type_identifiers {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// ---- helpers ----------------------------------------------------------------------------------

std::vector<std::string> split_list(const std::string& text) {
  std::vector<std::string> out;
  if (text == "-") return out;
  std::size_t start = 0;
  while (true) {
    const auto comma = text.find(", ", start);
    out.push_back(text.substr(start, comma - start));
    if (comma == std::string::npos) break;
    start = comma + 2;
  }
  return out;
}

std::vector<std::string> texts(const std::optional<std::span<const std::string_view>>& list) {
  std::vector<std::string> out;
  if (list) {
    for (auto text : *list) out.emplace_back(text);
  }
  return out;
}

std::vector<std::string> identifiers(std::span<const UTType* const> rows) {
  std::vector<std::string> out;
  for (const UTType* row : rows) out.emplace_back(row->identifier);
  return out;
}

const UTType& row(std::string_view identifier) {
  const UTType* found = UTType::from_identifier(identifier);
  // GoogleTest reports an escaping exception as a failure of the running test.
  if (found == nullptr) throw std::runtime_error("no row " + std::string(identifier));
  return *found;
}

std::vector<const UTType*> all_rows() {
  std::vector<const UTType*> out;
  for (const auto& entry : EXPORTED_TYPES.entries()) out.push_back(entry.value);
  for (const auto& entry : IMPORTED_TYPES.entries()) out.push_back(entry.value);
  return out;
}

std::map<std::string, std::vector<std::string>> read_identifier_list() {
  std::ifstream in(fs::path(VANTOREL_PASTEBOARD_TESTDATA) / "type_identifier_list.txt");
  EXPECT_TRUE(in.is_open());
  std::map<std::string, std::vector<std::string>> sections;
  std::string line, section;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line.front() == '[') {
      section = line.substr(1, line.size() - 2);
      continue;
    }
    sections[section].push_back(line);
  }
  return sections;
}

// A scratch directory removed at the end of the test.
class ScratchDir {
 public:
  ScratchDir() {
    path_ = fs::temp_directory_path() / ("vantorel-uti-" + std::to_string(::getpid()) + "-" +
                                         std::to_string(base::random_u64()));
    fs::create_directories(path_);
  }
  ~ScratchDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// ---- the table's shape ------------------------------------------------------------------------

TEST(TypeTable, HoldsExactlyTheListedIdentifiersInTheirTables) {
  auto sections = read_identifier_list();
  std::vector<std::string> exported = sections["exported"];
  exported.insert(exported.end(), sections["exported-devices"].begin(),
                  sections["exported-devices"].end());
  const auto& imported = sections["imported"];
  ASSERT_EQ(exported.size(), 874u);
  ASSERT_EQ(imported.size(), 440u);
  EXPECT_EQ(EXPORTED_TYPES.size(), 874u);
  EXPECT_EQ(IMPORTED_TYPES.size(), 440u);
  for (const auto& id : exported) {
    const auto* found = EXPORTED_TYPES.find(id);
    ASSERT_NE(found, nullptr) << id;
    EXPECT_EQ((*found)->identifier, id);
    EXPECT_EQ(IMPORTED_TYPES.find(id), nullptr) << id << " is in both tables";
  }
  for (const auto& id : imported) {
    const auto* found = IMPORTED_TYPES.find(id);
    ASSERT_NE(found, nullptr) << id;
    EXPECT_EQ((*found)->identifier, id);
  }
}

TEST(TypeTable, DeviceRowsDescendFromPublicDevice) {
  auto sections = read_identifier_list();
  ASSERT_EQ(sections["exported-devices"].size(), 258u);
  const UTType& device = row("public.device");
  for (const auto& id : sections["exported-devices"]) {
    EXPECT_TRUE(UTType::is_conforms(row(id), device)) << id;
  }
}

TEST(TypeTable, HasFortyEightApplicationCategories) {
  int categories = 0;
  for (const UTType* type : all_rows()) {
    if (type->identifier.starts_with("public.app-category")) ++categories;
  }
  EXPECT_EQ(categories, 48);
}

TEST(TypeTable, FortySixRowsHaveNoParentsAndEveryOtherRowHasAncestors) {
  int roots = 0;
  for (const UTType* type : all_rows()) {
    if (!type->conforms_to) {
      ++roots;
      EXPECT_EQ(SUPER_TYPES_MAP.find(type->identifier), nullptr) << type->identifier;
    } else {
      EXPECT_FALSE(type->conforms_to->empty()) << type->identifier;
      const auto* ancestors = SUPER_TYPES_MAP.find(type->identifier);
      ASSERT_NE(ancestors, nullptr) << type->identifier;
      EXPECT_FALSE(ancestors->empty()) << type->identifier;
    }
  }
  EXPECT_EQ(roots, 46);
  EXPECT_EQ(SUPER_TYPES_MAP.size(), 1268u);
}

TEST(TypeTable, RowsHoldTheDeclaredTagsMimeTypesAndDescriptions) {
  int without_tags = 0;
  int with_mime_types = 0;
  int without_description = 0;
  for (const UTType* type : all_rows()) {
    if (!type->tags) ++without_tags;
    if (type->tags && type->tags->mime_types && !type->tags->mime_types->empty()) {
      ++with_mime_types;
    }
    if (!type->description) ++without_description;
  }
  EXPECT_EQ(without_tags, 469);
  EXPECT_EQ(with_mime_types, 297);
  EXPECT_EQ(without_description, 192);
}

TEST(TypeTable, OnlyOneConformanceNamesAnIdentifierWithoutARow) {
  std::vector<std::string> dangling;
  for (const UTType* type : all_rows()) {
    for (const auto& parent : texts(type->conforms_to)) {
      if (UTType::from_identifier(parent) == nullptr) {
        dangling.push_back(std::string(type->identifier) + " -> " + parent);
      }
    }
  }
  EXPECT_THAT(dangling,
              ElementsAre("com.apple.homebuttonless-iphone -> com.apple.homebuttonless-device"));
}

// ---- the rows other code names ----------------------------------------------------------------

struct NamedRow {
  const char* identifier;
  const char* table;
  const char* conforms;
  const char* extensions;
  const char* mime_types;
  const char* description;
};

// "-" stands for an absent list or description.
const NamedRow kNamedRows[] = {
    {"public.archive", "exported", "-", "-", "-", "file archive"},
    {"public.audio", "exported", "public.audiovisual-content", "-", "-", "Audio"},
    {"public.audiovisual-content", "exported", "public.data, public.content", "-", "-",
     "Audiovisual Content"},
    {"public.camera-raw-image", "exported", "public.image", "-", "-", "camera raw image"},
    {"public.composite-content", "exported", "public.content", "-", "-", "content"},
    {"public.content", "exported", "-", "-", "-", "content"},
    {"public.data", "exported", "public.item", "-", "application/octet-stream", "data"},
    {"public.directory", "exported", "public.item", "-", "-", "directory"},
    {"public.executable", "exported", "-", "-", "-", "executable"},
    {"public.file-url", "exported", "public.url", "-", "-", "file URL"},
    {"public.folder", "exported", "public.directory", "-", "-", "folder"},
    {"public.font", "exported", "public.data", "-", "-", "font"},
    {"public.heic", "imported", "public.heif-standard", "heic", "image/heic", "-"},
    {"public.html", "exported", "public.text", "html, htm, shtml, shtm", "text/html", "HTML text"},
    {"public.image", "exported", "public.data, public.content", "-", "-", "image"},
    {"public.item", "exported", "-", "-", "-", "item"},
    {"public.jpeg", "exported", "public.image", "jpeg, jpg, jpe", "image/jpeg, image/jpg",
     "JPEG image"},
    {"public.json", "exported", "public.text", "json", "application/json", "JSON"},
    {"public.movie", "exported", "public.audiovisual-content", "-", "-", "movie"},
    {"public.mpeg-4", "exported", "public.movie", "mp4, mpg4", "video/mp4, video/mp4v-es",
     "MPEG-4 movie"},
    {"public.plain-text", "exported", "public.text", "txt, text", "text/plain", "-"},
    {"public.png", "exported", "public.image", "png", "image/png", "PNG image"},
    {"public.rtf", "exported", "public.text", "rtf", "text/rtf", "rich text (RTF)"},
    {"public.source-code", "exported", "public.plain-text", "-", "-", "source code"},
    {"public.spreadsheet", "exported", "public.content", "-", "-", "Spreadsheet"},
    {"public.svg-image", "exported", "public.image, public.xml", "svg, svgz", "image/svg+xml",
     "SVG image"},
    {"public.symlink", "exported", "public.item, com.apple.resolvable", "-", "-", "symbolic link"},
    {"public.text", "exported", "public.data, public.content", "-", "-", "text"},
    {"public.tiff", "exported", "public.image", "tiff, tif", "image/tiff", "TIFF image"},
    {"public.url", "exported", "public.data", "-", "-", "URL"},
    {"public.utf16-plain-text", "exported", "public.plain-text", "-",
     "text/plain;charset=utf-16, text/plain;charset=\"utf-16\"", "-"},
    {"public.utf8-plain-text", "exported", "public.plain-text", "-",
     "text/plain;charset=utf-8, text/plain;charset=\"utf-8\"", "-"},
    {"public.video", "exported", "public.movie", "-", "-", "video"},
    {"public.xhtml", "exported", "public.xml", "xhtml, xhtm, xht", "application/xhtml+xml",
     "XHTML"},
    {"public.xml", "exported", "public.text", "xml", "application/xml, text/xml", "XML text"},
    {"public.zip-archive", "exported", "com.pkware.zip-archive", "zip",
     "application/zip, application/x-zip-compressed", "Zip archive"},
    {"com.adobe.illustrator.ai-image", "imported", "public.image", "ai", "-",
     "Adobe Illustrator document"},
    {"com.adobe.pdf", "imported", "public.data, public.composite-content", "pdf", "application/pdf",
     "PDF document"},
    {"com.adobe.photoshop-image", "imported", "public.image", "psd",
     "image/vnd.adobe.photoshop, image/photoshop, image/x-photoshop, image/psd, "
     "application/photoshop",
     "Adobe Photoshop document"},
    {"com.adobe.photoshop-large-image", "imported", "public.image", "psb", "-",
     "Adobe Photoshop large document"},
    {"com.adobe.xfdf", "imported", "public.data, public.composite-content", "xfdf", "-",
     "Adobe Acrobat Forms Document (XFDF)"},
    {"com.apple.flat-rtfd", "exported", "public.data, public.composite-content", "-", "-",
     "rich text with attachments (RTFD) data"},
    {"com.apple.iWork.Numbers.numbers", "imported",
     "com.apple.package, public.composite-content, public.spreadsheet", "numbers", "-",
     "Numbers document"},
    {"com.apple.iWork.Numbers.numbers-tef", "imported",
     "com.apple.package, public.composite-content, public.spreadsheet", "numbers-tef", "-",
     "Numbers document"},
    {"com.apple.iWork.Numbers.sffnumbers", "imported",
     "public.data, public.composite-content, public.spreadsheet", "numbers",
     "application/x-iwork-numbers-sffnumbers", "Numbers document"},
    {"com.apple.iWork.Numbers.sfftemplate", "imported",
     "public.data, public.composite-content, public.spreadsheet", "nmbtemplate",
     "application/x-iwork-numbers-sfftemplate", "Numbers template"},
    {"com.apple.iWork.Numbers.template", "imported",
     "com.apple.package, public.composite-content, public.spreadsheet", "nmbtemplate", "-",
     "Numbers template"},
    {"com.apple.iWork.Pages.pages", "imported", "com.apple.package, public.composite-content",
     "pages", "-", "Pages document"},
    {"com.apple.iWork.Pages.pages-tef", "imported", "com.apple.package, public.composite-content",
     "pages-tef", "-", "Pages document"},
    {"com.apple.iWork.Pages.sffpages", "imported", "public.data, public.composite-content", "pages",
     "application/x-iwork-pages-sffpages", "Pages document"},
    {"com.apple.iWork.Pages.sfftemplate", "imported", "public.data, public.composite-content",
     "template", "application/x-iwork-pages-sfftemplate", "Pages template"},
    {"com.apple.iWork.Pages.template", "imported", "com.apple.package, public.composite-content",
     "template", "-", "Pages template"},
    {"com.apple.package", "exported", "public.directory", "-", "-", "Package"},
    {"com.apple.rtfd", "exported", "com.apple.package, public.composite-content", "rtfd", "-",
     "rich text with attachments (RTFD)"},
    {"com.apple.webarchive", "exported", "public.data, public.composite-content", "webarchive",
     "application/x-webarchive", "web archive"},
    {"com.compuserve.gif", "imported", "public.image", "gif", "image/gif", "GIF image"},
    {"com.microsoft.bmp", "imported", "public.image", "bmp, dib", "image/bmp", "Windows BMP image"},
    {"net.daringfireball.markdown", "exported", "public.plain-text",
     "md, markdown, mdown, mkd, mkdn", "text/markdown", "Markdown document"},
    {"org.webmproject.webp", "imported", "public.image", "webp", "image/webp", "WebP Image"},
};

void PrintTo(const NamedRow& row, std::ostream* out) { *out << row.identifier; }

class NamedRowTest : public ::testing::TestWithParam<NamedRow> {};

TEST_P(NamedRowTest, HasExactlyItsDeclaredFields) {
  const NamedRow& want = GetParam();
  const TypeMap& table =
      std::string_view(want.table) == "exported" ? EXPORTED_TYPES : IMPORTED_TYPES;
  const auto* found = table.find(want.identifier);
  ASSERT_NE(found, nullptr) << want.identifier << " in " << want.table;
  const UTType& type = **found;
  EXPECT_EQ(type.identifier, want.identifier);
  EXPECT_EQ(texts(type.conforms_to), split_list(want.conforms));
  EXPECT_EQ(type.conforms_to.has_value(), std::string_view(want.conforms) != "-");
  const bool has_extensions = std::string_view(want.extensions) != "-";
  const bool has_mime_types = std::string_view(want.mime_types) != "-";
  if (!has_extensions && !has_mime_types) {
    EXPECT_FALSE(type.tags.has_value());
  } else {
    ASSERT_TRUE(type.tags.has_value());
    EXPECT_EQ(type.tags->filename_extensions.has_value(), has_extensions);
    EXPECT_EQ(type.tags->mime_types.has_value(), has_mime_types);
    EXPECT_EQ(texts(type.tags->filename_extensions), split_list(want.extensions));
    EXPECT_EQ(texts(type.tags->mime_types), split_list(want.mime_types));
  }
  if (std::string_view(want.description) == "-") {
    EXPECT_FALSE(type.description.has_value());
  } else {
    EXPECT_EQ(type.description, want.description);
  }
}

// A test name of the identifier's letters and digits.
std::string test_name(std::string_view text) {
  std::string name;
  for (char c : text) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Rows, NamedRowTest, ::testing::ValuesIn(kNamedRows),
                         [](const auto& info) { return test_name(info.param.identifier); });

// ---- derived maps -----------------------------------------------------------------------------

TEST(ExtensionMaps, ListEveryDeclaringRowOfTheirTableSortedByIdentifier) {
  for (const auto* map : {&EXPORTED_FILENAME_EXTENSION_MAP, &IMPORTED_FILENAME_EXTENSION_MAP}) {
    const TypeMap& table =
        map == &EXPORTED_FILENAME_EXTENSION_MAP ? EXPORTED_TYPES : IMPORTED_TYPES;
    // Recompute the map from the rows and compare.
    std::map<std::string, std::vector<std::string>> expected;
    for (const auto& entry : table.entries()) {
      if (!entry.value->tags) continue;
      for (const auto& ext : texts(entry.value->tags->filename_extensions)) {
        std::string key = ext;
        std::ranges::transform(key, key.begin(), [](char c) {
          return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        });
        auto& ids = expected[key];
        if (std::ranges::find(ids, entry.key) == ids.end()) ids.emplace_back(entry.key);
      }
    }
    for (auto& [key, ids] : expected) std::ranges::sort(ids);
    ASSERT_EQ(map->size(), expected.size());
    for (const auto& entry : map->entries()) {
      ASSERT_TRUE(expected.contains(std::string(entry.key))) << entry.key;
      EXPECT_EQ(identifiers(entry.value), expected[std::string(entry.key)]) << entry.key;
    }
  }
}

TEST(ExtensionMaps, SharedAndMultiRowKeys) {
  EXPECT_THAT(identifiers(*EXPORTED_FILENAME_EXTENSION_MAP.find("plist")),
              ElementsAre("com.apple.ascii-property-list", "com.apple.binary-property-list",
                          "com.apple.property-list", "com.apple.xml-property-list"));
  EXPECT_THAT(identifiers(*EXPORTED_FILENAME_EXTENSION_MAP.find("mp4")),
              ElementsAre("public.mpeg-4", "public.mpeg-4-audio"));

  EXPECT_EQ(EXPORTED_FILENAME_EXTENSION_MAP.size(), 481u);
  EXPECT_EQ(IMPORTED_FILENAME_EXTENSION_MAP.size(), 155u);

  std::set<std::string> exported_multi;
  for (const auto& entry : EXPORTED_FILENAME_EXTENSION_MAP.entries()) {
    if (entry.value.size() > 1) exported_multi.emplace(entry.key);
  }
  EXPECT_EQ(exported_multi.size(), 7u);
  EXPECT_TRUE(exported_multi.contains("plist"));
  EXPECT_TRUE(exported_multi.contains("mp4"));

  std::set<std::string> imported_multi;
  for (const auto& entry : IMPORTED_FILENAME_EXTENSION_MAP.entries()) {
    if (entry.value.size() > 1) imported_multi.emplace(entry.key);
  }
  EXPECT_THAT(imported_multi,
              ElementsAre("key", "kth", "nmbtemplate", "numbers", "pages", "template"));

  std::set<std::string> shared;
  for (const auto& entry : EXPORTED_FILENAME_EXTENSION_MAP.entries()) {
    if (IMPORTED_FILENAME_EXTENSION_MAP.find(entry.key)) shared.emplace(entry.key);
  }
  EXPECT_THAT(shared, ElementsAre("otc", "otf", "smf", "xml"));
  for (const auto& key : shared) {
    const UTType* type = UTType::from_filename_extension(key);
    ASSERT_NE(type, nullptr) << key;
    EXPECT_NE(EXPORTED_TYPES.find(type->identifier), nullptr) << key << " answered by imported";
  }
}

// The ancestors of a row, walked independently of the generator: depth-first over the parents
// in order, a parent's own ancestors right after it.
void collect_ancestors(const UTType& type, std::vector<std::string>& out) {
  for (const auto& parent : texts(type.conforms_to)) {
    const UTType* row = nullptr;
    if (const auto* found = EXPORTED_TYPES.find(parent)) {
      row = *found;
    } else if (const auto* found_imported = IMPORTED_TYPES.find(parent)) {
      row = *found_imported;
    }
    if (row == nullptr) continue;
    out.emplace_back(row->identifier);
    collect_ancestors(*row, out);
  }
}

TEST(SuperTypesMap, HoldsTheDepthFirstAncestorsOfEveryRow) {
  for (const UTType* type : all_rows()) {
    std::vector<std::string> expected;
    collect_ancestors(*type, expected);
    const auto* found = SUPER_TYPES_MAP.find(type->identifier);
    if (expected.empty()) {
      EXPECT_EQ(found, nullptr) << type->identifier;
    } else {
      ASSERT_NE(found, nullptr) << type->identifier;
      EXPECT_EQ(identifiers(*found), expected) << type->identifier;
    }
  }
}

TEST(SuperTypesMap, ExamplesInOrder) {
  EXPECT_THAT(identifiers(*SUPER_TYPES_MAP.find("public.utf8-plain-text")),
              ElementsAre("public.plain-text", "public.text", "public.data", "public.item",
                          "public.content"));
  EXPECT_THAT(identifiers(*SUPER_TYPES_MAP.find("public.image")),
              ElementsAre("public.data", "public.item", "public.content"));
  // Reached along two paths, public.content is listed twice.
  EXPECT_THAT(
      identifiers(*SUPER_TYPES_MAP.find("com.adobe.pdf")),
      ElementsAre("public.data", "public.item", "public.composite-content", "public.content"));
  EXPECT_THAT(
      identifiers(*SUPER_TYPES_MAP.find("public.svg-image")),
      ElementsAre("public.image", "public.data", "public.item", "public.content", "public.xml",
                  "public.text", "public.data", "public.item", "public.content"));
}

// ---- lookups ----------------------------------------------------------------------------------

struct IdentifierCase {
  const char* key;
  const char* expected;  // nullptr: none
};

void PrintTo(const IdentifierCase& c, std::ostream* out) {
  *out << '"' << c.key << "\" -> " << (c.expected ? c.expected : "none");
}

class FromIdentifierTest : public ::testing::TestWithParam<IdentifierCase> {};

TEST_P(FromIdentifierTest, FindsTheRowOrNone) {
  const auto& c = GetParam();
  const UTType* found = UTType::from_identifier(c.key);
  if (c.expected == nullptr) {
    EXPECT_EQ(found, nullptr) << c.key << " gave " << (found ? found->identifier : "");
  } else {
    ASSERT_NE(found, nullptr) << c.key;
    EXPECT_EQ(found->identifier, c.expected);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FromIdentifierTest,
    ::testing::Values(IdentifierCase{"public.png", "public.png"},
                      IdentifierCase{"Public.PNG", "public.png"},
                      IdentifierCase{"PUBLIC.PNG", "public.png"},
                      IdentifierCase{"com.adobe.pdf", "com.adobe.pdf"},
                      IdentifierCase{"com.apple.iWork.Pages.pages", "com.apple.iWork.Pages.pages"},
                      IdentifierCase{"com.apple.iwork.pages.pages", nullptr},
                      IdentifierCase{"COM.APPLE.IWORK.PAGES.PAGES", nullptr},
                      IdentifierCase{"com.apple.xcode.dsym", "com.apple.xcode.dsym"},
                      IdentifierCase{"dyn.ah62d4rv4ge81e5pe", nullptr},
                      IdentifierCase{"com.apple.homebuttonless-device", nullptr},
                      IdentifierCase{"public.png ", nullptr}, IdentifierCase{"", nullptr},
                      IdentifierCase{"PUBLIC.\xC3\x89PNG", nullptr}));

TEST(FromIdentifier, EveryTextFormBehavesTheSame) {
  const std::string owned = "public.jpeg";
  const char* borrowed = "public.jpeg";
  const UTType* expected = UTType::from_identifier(std::string_view("public.jpeg"));
  ASSERT_NE(expected, nullptr);
  EXPECT_EQ(UTType::from_identifier(owned), expected);
  EXPECT_EQ(UTType::from_identifier(borrowed), expected);
  EXPECT_EQ(UTType::from_identifier(std::string(owned)), expected);
}

TEST(FromIdentifier, KeysLongerThanAnyKeyAreNotFound) {
  EXPECT_EQ(UTType::from_identifier(std::string(10000, 'A')), nullptr);
  EXPECT_EQ(UTType::from_identifier("public.png" + std::string(300, 'X')), nullptr);
}

class FromExtensionTest : public ::testing::TestWithParam<IdentifierCase> {};

TEST_P(FromExtensionTest, FindsTheFirstDeclaringRowOrNone) {
  const auto& c = GetParam();
  const UTType* found = UTType::from_filename_extension(c.key);
  if (c.expected == nullptr) {
    EXPECT_EQ(found, nullptr) << c.key << " gave " << (found ? found->identifier : "");
  } else {
    ASSERT_NE(found, nullptr) << c.key;
    EXPECT_EQ(found->identifier, c.expected);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FromExtensionTest,
    ::testing::Values(IdentifierCase{"JPG", "public.jpeg"}, IdentifierCase{"jpg", "public.jpeg"},
                      IdentifierCase{"plist", "com.apple.ascii-property-list"},
                      IdentifierCase{"xml", "public.xml"}, IdentifierCase{"pdf", "com.adobe.pdf"},
                      IdentifierCase{"md", "net.daringfireball.markdown"},
                      IdentifierCase{"MD", "net.daringfireball.markdown"},
                      IdentifierCase{"key", "com.apple.iWork.Keynote.key"},
                      IdentifierCase{"pages", "com.apple.iWork.Pages.pages"},
                      IdentifierCase{"savedSearch", "com.apple.finder.smart-folder"},
                      IdentifierCase{"savedsearch", "com.apple.finder.smart-folder"},
                      IdentifierCase{"c", "public.c-source"},
                      IdentifierCase{"ts", "public.mpeg-2-transport-stream"},
                      IdentifierCase{"woff", "org.w3.woff"}, IdentifierCase{"", nullptr},
                      IdentifierCase{"tar.gz", nullptr}, IdentifierCase{".png", nullptr},
                      IdentifierCase{"no-such-extension", nullptr}));

class FromPathTest : public ::testing::Test {
 protected:
  ScratchDir dir_;
};

TEST_F(FromPathTest, ExistingDirectoryIsADirectoryWhateverItsName) {
  fs::create_directory(dir_.path() / "photos.png");
  EXPECT_EQ(UTType::from_path(dir_.path() / "photos.png"), &row("public.directory"));
  EXPECT_EQ(UTType::from_path(dir_.path() / "photos.png/"), &row("public.directory"));
}

TEST_F(FromPathTest, SymbolicLinksAreNotFollowed) {
  std::ofstream(dir_.path() / "target.png") << "x";
  fs::create_symlink(dir_.path() / "target.png", dir_.path() / "link.png");
  fs::create_directory_symlink(dir_.path(), dir_.path() / "dir-link");
  fs::create_symlink(dir_.path() / "missing.png", dir_.path() / "dangling.png");
  EXPECT_EQ(UTType::from_path(dir_.path() / "link.png"), &row("public.symlink"));
  EXPECT_EQ(UTType::from_path(dir_.path() / "dir-link"), &row("public.symlink"));
  EXPECT_EQ(UTType::from_path(dir_.path() / "dangling.png"), &row("public.symlink"));
  EXPECT_EQ(UTType::from_path(dir_.path() / "target.png"), &row("public.png"));
}

TEST_F(FromPathTest, MissingFilesAreTypedByTheirExtension) {
  EXPECT_EQ(UTType::from_path(dir_.path() / "notes.MD"), &row("net.daringfireball.markdown"));
  EXPECT_EQ(UTType::from_path("relative/dir/archive.tar.gz"), &row("org.gnu.gnu-zip-archive"));
  EXPECT_EQ(UTType::from_path("trailing/slash.png/"), &row("public.png"));
  EXPECT_EQ(UTType::from_path("trailing/dot.png/."), &row("public.png"));
}

struct PathCase {
  const char* path;
  const char* extension;  // nullptr: none
};

void PrintTo(const PathCase& c, std::ostream* out) {
  *out << '"' << c.path << "\" -> " << (c.extension ? c.extension : "none");
}

class PathExtensionTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathExtensionTest, TakesTheTextAfterTheLastDotOfTheName) {
  const auto& c = GetParam();
  const fs::path path(c.path);
  const auto ext = path_filename_extension(path);
  if (c.extension == nullptr) {
    EXPECT_FALSE(ext.has_value()) << c.path << " gave " << ext.value_or("");
    EXPECT_EQ(UTType::from_path(std::string("/nonexistent-vantorel/") + c.path), nullptr);
  } else {
    ASSERT_TRUE(ext.has_value()) << c.path;
    EXPECT_EQ(*ext, c.extension);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PathExtensionTest,
    ::testing::Values(PathCase{"photo.png", "png"}, PathCase{"a/b/photo.PNG", "PNG"},
                      PathCase{"a.b.c", "c"}, PathCase{"..x", "x"}, PathCase{"dir/name.", ""},
                      PathCase{".profile", nullptr}, PathCase{"home/.profile", nullptr},
                      PathCase{"Makefile", nullptr}, PathCase{"a/..", nullptr},
                      PathCase{"a.png/..", nullptr}, PathCase{"..", nullptr},
                      PathCase{".", nullptr}, PathCase{"./", nullptr}, PathCase{"", nullptr}));

TEST(FromPath, RootAndEmptyPathHaveNoType) {
  // "/" exists and is a directory, so its own metadata answers first.
  EXPECT_EQ(UTType::from_path("/"), &row("public.directory"));
  const fs::path root("/"), double_root("//");
  EXPECT_FALSE(path_filename_extension(root).has_value());
  EXPECT_FALSE(path_filename_extension(double_root).has_value());
  EXPECT_EQ(UTType::from_path(""), nullptr);
}

TEST(FromPath, NamesThatAreNotUtf8FindNothing) {
  EXPECT_EQ(UTType::from_path("/nonexistent-vantorel/a.p\xffg"), nullptr);
  EXPECT_EQ(UTType::from_path("/nonexistent-vantorel/\xff\xfe.png"), &row("public.png"));
}

// ---- conformance and equality -----------------------------------------------------------------

struct ConformanceCase {
  const char* type;
  const char* other;
  bool conforms;
};

void PrintTo(const ConformanceCase& c, std::ostream* out) {
  *out << c.type << (c.conforms ? " conforms to " : " does not conform to ") << c.other;
}

class IsConformsTest : public ::testing::TestWithParam<ConformanceCase> {};

TEST_P(IsConformsTest, FollowsAllAncestors) {
  const auto& c = GetParam();
  EXPECT_EQ(UTType::is_conforms(row(c.type), row(c.other)), c.conforms)
      << c.type << " -> " << c.other;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IsConformsTest,
    ::testing::Values(ConformanceCase{"public.utf8-plain-text", "public.content", true},
                      ConformanceCase{"public.utf8-plain-text", "public.text", true},
                      ConformanceCase{"public.data", "public.image", false},
                      ConformanceCase{"public.png", "public.image", true},
                      ConformanceCase{"public.png", "public.data", true},
                      ConformanceCase{"public.png", "public.item", true},
                      ConformanceCase{"public.png", "public.text", false},
                      ConformanceCase{"public.image", "public.png", false},
                      ConformanceCase{"public.jpeg", "public.png", false},
                      ConformanceCase{"public.zip-archive", "public.archive", true},
                      ConformanceCase{"public.folder", "public.item", true},
                      ConformanceCase{"com.apple.rtfd", "public.directory", true},
                      ConformanceCase{"com.apple.iWork.Pages.pages", "public.composite-content",
                                      true},
                      ConformanceCase{"public.heic", "public.image", true},
                      ConformanceCase{"public.svg-image", "public.text", true},
                      ConformanceCase{"net.daringfireball.markdown", "public.plain-text", true},
                      ConformanceCase{"public.symlink", "com.apple.resolvable", true},
                      ConformanceCase{"public.item", "public.content", false}));

TEST(IsConforms, EveryRowConformsToItselfAndItsAncestorsOnly) {
  for (const UTType* type : all_rows()) {
    EXPECT_TRUE(UTType::is_conforms(*type, *type)) << type->identifier;
    std::vector<std::string> ancestors;
    collect_ancestors(*type, ancestors);
    for (const auto& ancestor : ancestors) {
      EXPECT_TRUE(UTType::is_conforms(*type, row(ancestor)))
          << type->identifier << " -> " << ancestor;
      // A type never conforms to its descendants.
      EXPECT_FALSE(UTType::is_conforms(row(ancestor), *type))
          << ancestor << " -> " << type->identifier;
    }
  }
}

TEST(IsConforms, ComparesRowsByValue) {
  const UTType copy = row("public.png");
  EXPECT_TRUE(UTType::is_conforms(copy, row("public.image")));
  EXPECT_TRUE(UTType::is_conforms(row("public.jpeg"), UTType(row("public.image"))));

  const std::string_view parents[] = {"public.image"};
  const UTType stranger{"org.example.unlisted", parents, std::nullopt, std::nullopt};
  EXPECT_TRUE(UTType::is_conforms(stranger, stranger));
  // Conformance comes from the table's ancestor map, which knows nothing of this row.
  EXPECT_FALSE(UTType::is_conforms(stranger, row("public.image")));
}

TEST(Equality, ComparesEveryFieldAndTellsAbsentFromEmpty) {
  const UTType& png = row("public.png");
  UTType copy = png;
  EXPECT_EQ(copy, png);
  EXPECT_NE(png, row("public.jpeg"));

  UTType other_description = png;
  other_description.description = "PNG picture";
  EXPECT_NE(other_description, png);
  UTType no_description = png;
  no_description.description.reset();
  EXPECT_NE(no_description, png);

  UTType empty_parents = row("public.item");
  ASSERT_FALSE(empty_parents.conforms_to);
  empty_parents.conforms_to = std::span<const std::string_view>();
  EXPECT_NE(empty_parents, row("public.item"));

  UTType empty_tags = row("public.item");
  ASSERT_FALSE(empty_tags.tags);
  empty_tags.tags = UTTagSpecification{};
  EXPECT_NE(empty_tags, row("public.item"));

  UTType empty_extensions = png;
  empty_extensions.tags->filename_extensions = std::span<const std::string_view>();
  EXPECT_NE(empty_extensions, png);

  // Equal texts held in other storage still compare equal.
  const std::string_view parents[] = {std::string_view("public.image")};
  UTType rebuilt = png;
  rebuilt.conforms_to = parents;
  EXPECT_EQ(rebuilt, png);
}

TEST(TextForm, IsTheIdentifier) {
  const UTType& pages = row("com.apple.iWork.Pages.pages");
  EXPECT_EQ(fmt::format("{}", pages), "com.apple.iWork.Pages.pages");
  std::ostringstream out;
  out << pages;
  EXPECT_EQ(out.str(), "com.apple.iWork.Pages.pages");
}

}  // namespace
}  // namespace vantorel::pasteboard::uniform_type_identifiers
