#include "components/clip/test_support.h"

namespace vantorel::clip::testing {

namespace {

using SV = std::string_view;

constexpr SV kItem[] = {"public.item"};
constexpr SV kData[] = {"public.data"};
constexpr SV kDataContent[] = {"public.data", "public.content"};
constexpr SV kText[] = {"public.text"};
constexpr SV kPlain[] = {"public.plain-text"};
constexpr SV kImage[] = {"public.image"};
constexpr SV kAv[] = {"public.audiovisual-content"};
constexpr SV kMovie[] = {"public.movie"};
constexpr SV kUrl[] = {"public.url"};
constexpr SV kFolderParents[] = {"public.directory"};
constexpr SV kTxt[] = {"txt", "text"};
constexpr SV kTxtMime[] = {"text/plain"};
constexpr SV kHtml[] = {"html", "htm"};
constexpr SV kHtmlMime[] = {"text/html"};
constexpr SV kPng[] = {"png"};
constexpr SV kPngMime[] = {"image/png"};
constexpr SV kMp4[] = {"mp4"};
constexpr SV kMov[] = {"mov"};
constexpr SV kPdf[] = {"pdf"};
constexpr SV kPdfMime[] = {"application/pdf"};

const UtType kTypes[] = {
    {"public.item", std::nullopt, std::nullopt, "item"},
    {"public.content", std::nullopt, std::nullopt, "content"},
    {"public.data", kItem, std::nullopt, "data"},
    {"public.text", kDataContent, std::nullopt, "text"},
    {"public.plain-text", kText, UtTypeTags{kTxt, kTxtMime}, "text"},
    {"public.utf8-plain-text", kPlain, std::nullopt, "Unicode text"},
    {"public.html", kText, UtTypeTags{kHtml, kHtmlMime}, "HTML text"},
    {"public.image", kDataContent, std::nullopt, "image"},
    {"public.png", kImage, UtTypeTags{kPng, kPngMime}, "PNG image"},
    {"public.audiovisual-content", kDataContent, std::nullopt, "audiovisual content"},
    {"public.movie", kAv, std::nullopt, "movie"},
    {"public.video", kMovie, std::nullopt, "video"},
    {"public.mpeg-4", kMovie, UtTypeTags{kMp4, {}}, "MPEG-4 movie"},
    {"com.apple.quicktime-movie", kMovie, UtTypeTags{kMov, {}}, "QuickTime movie"},
    {"public.url", kData, std::nullopt, "URL"},
    {"public.file-url", kUrl, std::nullopt, "file URL"},
    {"public.directory", kItem, std::nullopt, "directory"},
    {"public.folder", kFolderParents, std::nullopt, "folder"},
    {"public.symlink", kItem, std::nullopt, "symbolic link"},
    {"public.empty-tags", kItem, UtTypeTags{{}, {}}, "no extensions"},
    {"com.adobe.pdf", kDataContent, UtTypeTags{kPdf, kPdfMime}, "PDF document"},
};

}  // namespace

SampleTypeTable::SampleTypeTable() {
  std::map<std::string, const UtType*, std::less<>> all;
  for (const auto& t : kTypes) {
    all[std::string(t.identifier)] = &t;
    if (t.identifier == "com.adobe.pdf") {
      imported_[std::string(t.identifier)] = &t;
    } else {
      exported_[std::string(t.identifier)] = &t;
    }
    if (t.tags) {
      auto& target = t.identifier == "com.adobe.pdf" ? imported_ext_ : exported_ext_;
      for (auto ext : t.tags->filename_extensions) target[std::string(ext)].push_back(&t);
    }
  }
  // Ancestors in pre-order over the parents, a path-reachable ancestor listed once per path.
  for (const auto& t : kTypes) {
    std::vector<const UtType*> list;
    auto walk = [&](auto&& self, const UtType& type) -> void {
      if (!type.parents) return;
      for (auto parent : *type.parents) {
        auto it = all.find(parent);
        if (it == all.end()) continue;
        list.push_back(it->second);
        self(self, *it->second);
      }
    };
    walk(walk, t);
    if (!list.empty()) supers_[std::string(t.identifier)] = std::move(list);
  }
}

const UtType* SampleTypeTable::exported_type(std::string_view id) const {
  auto it = exported_.find(id);
  return it == exported_.end() ? nullptr : it->second;
}

const UtType* SampleTypeTable::imported_type(std::string_view id) const {
  auto it = imported_.find(id);
  return it == imported_.end() ? nullptr : it->second;
}

std::span<const UtType* const> SampleTypeTable::super_types(std::string_view id) const {
  auto it = supers_.find(id);
  if (it == supers_.end()) return {};
  return it->second;
}

std::span<const UtType* const> SampleTypeTable::exported_types_for_extension(
    std::string_view ext) const {
  auto it = exported_ext_.find(ext);
  if (it == exported_ext_.end()) return {};
  return it->second;
}

std::span<const UtType* const> SampleTypeTable::imported_types_for_extension(
    std::string_view ext) const {
  auto it = imported_ext_.find(ext);
  if (it == imported_ext_.end()) return {};
  return it->second;
}

const SampleTypeTable& sample_types() {
  static const SampleTypeTable table;
  return table;
}


}  // namespace vantorel::clip::testing
