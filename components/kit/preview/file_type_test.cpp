#include "components/kit/preview/file_type.h"

#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace vantorel::kit::preview {
namespace {

using clip::ClipFileType;

clip::ClipFileRef reference(std::string path, ClipFileType kind) {
  clip::ClipFileRef ref;
  ref.path = clip::OsPath::unix_path(std::move(path));
  ref.type = kind;
  return ref;
}

clip::ClipData in_memory(std::string type) {
  return {clip::ClipDescriptor(std::move(type)),
          clip::ClipDataStorage::from_bytes(clip::ClipBytes::from_text("x"))};
}

clip::ClipData on_disk(std::string type, std::string path) {
  return {clip::ClipDescriptor(std::move(type)),
          clip::ClipDataStorage::from_asset({reference(std::move(path), ClipFileType::kFile), {}})};
}

clip::ClipFile file(std::string type, std::string path, ClipFileType kind) {
  return {clip::ClipDescriptor(std::move(type)), {reference(std::move(path), kind), {}}};
}

struct Expected {
  std::optional<std::string> uti;
  std::optional<std::string> file_ext;
  UTTypeFamily family;
  bool prefers_preview;
  std::optional<TextKind> text_kind;
};

void expect_info(const ClipFileTypeInfo& info, const Expected& e, std::string_view label) {
  EXPECT_EQ(info.uti, e.uti) << label;
  EXPECT_EQ(info.file_ext, e.file_ext) << label;
  EXPECT_EQ(info.family, e.family) << label;
  EXPECT_EQ(info.prefers_preview, e.prefers_preview) << label;
  EXPECT_EQ(info.text_kind, e.text_kind) << label;
}

TEST(FileType, UtiConformsToNeedsBothTypesAndRunsUpward) {
  struct Case {
    std::string_view a, b;
    bool conforms;
  };
  const Case cases[] = {
      {"public.png", "public.image", true},         {"public.image", "public.png", false},
      {"public.png", "public.png", true},           {"org.example.unknown", "public.data", false},
      {"public.png", "org.example.unknown", false}, {"public.utf8-plain-text", "public.text", true},
      {"Public.PNG", "public.image", true},
  };
  for (const auto& c : cases) EXPECT_EQ(uti_conforms_to(c.a, c.b), c.conforms) << c.a << " " << c.b;
}

TEST(FileType, FileNameExtensionIsTheTextAfterAnInnerLastDot) {
  struct Case {
    std::string_view name;
    std::optional<std::string_view> extension;
  };
  const Case cases[] = {
      {"photo.JPG", "JPG"},     {".profile", std::nullopt}, {"notes.", std::nullopt},
      {"archive.tar.gz", "gz"}, {"README", std::nullopt},   {"a.b", "b"},
  };
  for (const auto& c : cases) EXPECT_EQ(file_name_extension(c.name), c.extension) << c.name;
}

TEST(FileType, DataEntriesAreTypedByDescriptorThenFileName) {
  struct Case {
    std::string_view label;
    clip::ClipData data;
    Expected expected;
  };
  const Case cases[] = {
      {"png in memory",
       in_memory("public.png"),
       {"public.png", "png", UTTypeFamily::kImage, true, std::nullopt}},
      {"generic in memory",
       in_memory("public.data"),
       {std::nullopt, std::nullopt, UTTypeFamily::kOther, false, std::nullopt}},
      {"generic on disk named by its file",
       on_disk("public.data", "/tmp/Report.PDF"),
       {"com.adobe.pdf", "pdf", UTTypeFamily::kPdf, true, std::nullopt}},
      {"specific type keeps the stored name's extension",
       on_disk("public.png", "/s/blob.bin"),
       {"public.png", "bin", UTTypeFamily::kImage, true, std::nullopt}},
      {"plain text",
       in_memory("public.plain-text"),
       {"public.plain-text", "txt", UTTypeFamily::kDocument, false, TextKind::kPlain}},
      {"json",
       in_memory("public.json"),
       {"public.json", "json", UTTypeFamily::kData, false, TextKind::kCode}},
      {"html",
       in_memory("public.html"),
       {"public.html", "html", UTTypeFamily::kCode, true, TextKind::kCode}},
      {"rtf",
       in_memory("public.rtf"),
       {"public.rtf", "rtf", UTTypeFamily::kDocument, true, std::nullopt}},
      {"word",
       in_memory("org.openxmlformats.wordprocessingml.document"),
       {"org.openxmlformats.wordprocessingml.document", "docx", UTTypeFamily::kDocument, true,
        std::nullopt}},
      {"unknown type",
       in_memory("org.example.unknown"),
       {std::nullopt, std::nullopt, UTTypeFamily::kOther, false, std::nullopt}},
  };
  for (const auto& c : cases) expect_info(get_clip_data_type_info(c.data), c.expected, c.label);
}

TEST(FileType, FileEntriesAreFoldersPackagesOrTypedByName) {
  struct Case {
    std::string_view label;
    clip::ClipFile file;
    Expected expected;
  };
  const Case cases[] = {
      {"folder with a dot in its name",
       file("public.folder", "/home/u/Photos.2024", ClipFileType::kDirectory),
       {"public.folder", std::nullopt, UTTypeFamily::kFolder, false, std::nullopt}},
      {"application bundle",
       file("public.folder", "/Applications/Maps.app", ClipFileType::kDirectory),
       {"com.apple.application-bundle", "app", UTTypeFamily::kExecutable, false, std::nullopt}},
      {"package by descriptor only",
       file("com.apple.application-bundle", "/x/Tool.bundle-less", ClipFileType::kDirectory),
       {"com.apple.application-bundle", std::nullopt, UTTypeFamily::kExecutable, false,
        std::nullopt}},
      {"folder by descriptor",
       file("public.directory", "/x/thing.png", ClipFileType::kUnknown),
       {"public.folder", std::nullopt, UTTypeFamily::kFolder, false, std::nullopt}},
      {"c source",
       file("public.file-url", "/src/main.c", ClipFileType::kFile),
       {"public.c-source", "c", UTTypeFamily::kCode, false, TextKind::kCode}},
      {"hidden file",
       file("public.data", "/home/u/.profile", ClipFileType::kFile),
       {std::nullopt, std::nullopt, UTTypeFamily::kOther, false, std::nullopt}},
      {"markdown",
       file("public.data", "/notes/todo.md", ClipFileType::kFile),
       {"net.daringfireball.markdown", "md", UTTypeFamily::kDocument, false, TextKind::kMarkdown}},
      {"capital extension",
       file("public.data", "/p/IMG_1.JPG", ClipFileType::kFile),
       {"public.jpeg", "jpg", UTTypeFamily::kImage, true, std::nullopt}},
      {"windows path",
       file("public.data", "C:\\Docs\\Budget.xlsx", ClipFileType::kFile),
       {"org.openxmlformats.spreadsheetml.sheet", "xlsx", UTTypeFamily::kSpreadsheet, true,
        std::nullopt}},
  };
  for (const auto& c : cases) expect_info(get_clip_file_type_info(c.file), c.expected, c.label);
}

TEST(FileType, ColourComesFromTheSchemeAndFallsBackWithoutAType) {
  const auto data = get_clip_data_type_info(in_memory("public.data"));
  EXPECT_EQ(data.color,
            foundation::types::ClipColor::from_rgb("rgb(102, 112, 133)", 102, 112, 133));
  EXPECT_EQ(data.color.content_hex, "#667085");
  const auto pdf = get_clip_data_type_info(in_memory("com.adobe.pdf"));
  EXPECT_EQ(pdf.color.color, "rgb(182, 53, 53)");
  EXPECT_EQ(pdf.color.content_hex, "#B63535");
}

TEST(FileType, SpecificDropsOnlyTheGenericTypes) {
  for (std::string_view generic :
       {"public.url", "public.data", "public.item", "public.content", "public.file-url"}) {
    const UTType* type = UTType::from_identifier(generic);
    ASSERT_NE(type, nullptr) << generic;
    EXPECT_EQ(specific(type), nullptr) << generic;
  }
  const UTType* png = UTType::from_identifier("public.png");
  EXPECT_EQ(specific(png), png);
  EXPECT_EQ(specific(nullptr), nullptr);
}

TEST(FileType, TextKindsAreWrittenByName) {
  EXPECT_EQ(text_kind_name(TextKind::kPlain), "plain");
  EXPECT_EQ(text_kind_name(TextKind::kMarkdown), "markdown");
  EXPECT_EQ(text_kind_name(TextKind::kCode), "code");
}

}  // namespace
}  // namespace vantorel::kit::preview
