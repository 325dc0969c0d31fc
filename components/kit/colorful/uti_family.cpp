#include "components/kit/colorful/uti_family.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include <fmt/format.h>

namespace vantorel::kit::colorful {

namespace uti = pasteboard::uniform_type_identifiers;

namespace {

using F = UTTypeFamily;

struct FamilyRow {
  std::string_view identifier;
  UTTypeFamily family;
};

// Order matters: among rules equally specific for a type, the earlier one wins.
constexpr FamilyRow kFamilyRows[] = {
    {"com.adobe.pdf", F::kPdf},
    {"com.adobe.xfdf", F::kPdf},
    {"com.adobe.fdf", F::kPdf},
    {"public.spreadsheet", F::kSpreadsheet},
    {"public.presentation", F::kPresentation},
    {"org.openxmlformats.wordprocessingml.document", F::kDocument},
    {"org.openxmlformats.wordprocessingml.document.macroenabled", F::kDocument},
    {"org.openxmlformats.wordprocessingml.template", F::kDocument},
    {"org.openxmlformats.wordprocessingml.template.macroenabled", F::kDocument},
    {"com.microsoft.word.doc", F::kDocument},
    {"com.microsoft.word.dot", F::kDocument},
    {"com.microsoft.word.wordml", F::kDocument},
    {"org.oasis-open.opendocument.text", F::kDocument},
    {"org.oasis-open.opendocument.text-template", F::kDocument},
    {"org.oasis-open.opendocument.text-master", F::kDocument},
    {"org.oasis-open.opendocument.text-web", F::kDocument},
    {"org.openoffice.text", F::kDocument},
    {"org.openoffice.text-template", F::kDocument},
    {"org.openoffice.text-master", F::kDocument},
    {"com.apple.iWork.Pages.pages", F::kDocument},
    {"com.apple.iWork.Pages.pages-tef", F::kDocument},
    {"com.apple.iWork.Pages.sffpages", F::kDocument},
    {"com.apple.iWork.Pages.template", F::kDocument},
    {"com.apple.iWork.Pages.sfftemplate", F::kDocument},
    {"org.idpf.epub-container", F::kDocument},
    {"public.ofd", F::kDocument},
    {"com.apple.webarchive", F::kDocument},
    {"com.adobe.postscript", F::kDocument},
    {"com.adobe.encapsulated-postscript", F::kDocument},
    {"org.openoffice.formula", F::kDocument},
    {"org.oasis-open.opendocument.formula", F::kDocument},
    {"org.oasis-open.opendocument.formula-template", F::kDocument},
    {"com.apple.help-document", F::kDocument},
    {"com.apple.flat-rtfd", F::kDocument},
    {"com.apple.txn.text-multimedia-data", F::kDocument},
    {"com.kingsoft.wps.writer", F::kDocument},
    {"net.cnki.caj", F::kDocument},
    {"net.xmind.xmind", F::kDocument},
    {"com.hancom.hwp", F::kDocument},
    {"com.amazon.mobi-ebook", F::kDocument},
    {"com.amazon.kindle-ebook", F::kDocument},
    {"org.fictionbook.fb2", F::kDocument},
    {"org.djvu.djvu", F::kDocument},
    {"com.comicbook.cbz", F::kDocument},
    {"com.comicbook.cbr", F::kDocument},
    {"public.image", F::kImage},
    {"gov.nih.nifti-1", F::kImage},
    {"com.bohemiancoding.sketch.drawing", F::kImage},
    {"com.figma.document", F::kImage},
    {"com.adobe.xd", F::kImage},
    {"com.procreate.procreate", F::kImage},
    {"com.seriflabs.affinity-designer", F::kImage},
    {"com.seriflabs.affinity-photo", F::kImage},
    {"org.krita.kra", F::kImage},
    {"com.corel.cdr", F::kImage},
    {"org.openoffice.graphics", F::kImage},
    {"org.openoffice.graphics-template", F::kImage},
    {"org.oasis-open.opendocument.graphics", F::kImage},
    {"org.oasis-open.opendocument.graphics-template", F::kImage},
    {"public.3d-content", F::kModel},
    {"com.apple.reality", F::kModel},
    {"com.apple.arobject", F::kModel},
    {"com.apple.arkit.referenceobject", F::kModel},
    {"com.apple.arkit.referenceaccessory", F::kModel},
    {"com.autodesk.dwg", F::kModel},
    {"com.autodesk.dxf", F::kModel},
    {"com.sketchup.skp", F::kModel},
    {"org.iso.step", F::kModel},
    {"public.audio", F::kAudio},
    {"public.playlist", F::kAudio},
    {"com.apple.garageband.project", F::kAudio},
    {"public.movie", F::kVideo},
    {"public.audiovisual-content", F::kVideo},
    {"org.aafassociation.advanced-authoring-format", F::kVideo},
    {"public.archive", F::kArchive},
    {"public.source-code", F::kCode},
    {"public.html", F::kCode},
    {"public.css", F::kCode},
    {"public.patch-file", F::kCode},
    {"public.log", F::kCode},
    {"public.json", F::kData},
    {"public.ndjson", F::kData},
    {"public.yaml", F::kData},
    {"public.xml", F::kData},
    {"public.delimited-values-text", F::kData},
    {"com.apple.property-list", F::kData},
    {"org.toml.toml", F::kData},
    {"com.microsoft.ini", F::kData},
    {"public.configuration-text", F::kData},
    {"org.apache.parquet", F::kData},
    {"org.oasis-open.opendocument.chart", F::kData},
    {"org.oasis-open.opendocument.chart-template", F::kData},
    {"public.font", F::kFont},
    {"public.database", F::kDatabase},
    {"public.x509-certificate", F::kSecurity},
    {"com.rsa.pkcs-12", F::kSecurity},
    {"com.apple.mobileconfig", F::kSecurity},
    {"com.apple.provisionprofile", F::kSecurity},
    {"com.apple.configprofile", F::kSecurity},
    {"com.apple.mobileprovision", F::kSecurity},
    {"com.adobe.edn", F::kSecurity},
    {"com.adobe.etd", F::kSecurity},
    {"public.url", F::kLink},
    {"public.stored-url", F::kLink},
    {"public.executable", F::kExecutable},
    {"com.apple.package", F::kPackage},
    {"com.apple.pkpass-data", F::kPackage},
    {"com.apple.pkpasses-data", F::kPackage},
    {"com.apple.watchface", F::kPackage},
    {"public.directory", F::kFolder},
    {"public.text", F::kDocument},
};
static_assert(std::size(kFamilyRows) == 111);

constexpr std::array<Rgb, kFamilyCount> kDefaultPalette = {{
    {102, 112, 133}, {178, 125, 52}, {141, 102, 63}, {57, 103, 172}, {49, 129, 83},
    {166, 87, 48},   {182, 53, 53},  {141, 109, 53}, {104, 67, 177}, {156, 64, 133},
    {52, 127, 120},  {86, 98, 115},  {56, 117, 148}, {73, 82, 171},  {141, 63, 76},
    {55, 116, 129},  {136, 72, 168}, {60, 110, 159}, {134, 112, 60},
}};

constexpr std::string_view kFamilyNames[kFamilyCount] = {
    "fallback",   "folder",   "package", "document", "spreadsheet", "presentation",    "pdf",
    "archive",    "image",    "video",   "audio",    "source_code", "structured_data", "font",
    "executable", "database", "model3d", "link",     "security",
};

// The applications whose formats get their own colour, with those formats.
constexpr std::string_view kWordTypes[] = {
    "com.microsoft.word.wordml",
    "org.openxmlformats.wordprocessingml.document",
    "org.openxmlformats.wordprocessingml.document.macroenabled",
    "org.openxmlformats.wordprocessingml.template",
    "org.openxmlformats.wordprocessingml.template.macroenabled",
    "com.microsoft.word.doc",
    "com.microsoft.word.dot",
};
constexpr std::string_view kExcelTypes[] = {
    "org.openxmlformats.spreadsheetml.sheet",
    "org.openxmlformats.spreadsheetml.sheet.macroenabled",
    "com.microsoft.excel.sheet.binary.macroenabled",
    "org.openxmlformats.spreadsheetml.template",
    "org.openxmlformats.spreadsheetml.template.macroenabled",
    "com.microsoft.excel.xls",
    "com.microsoft.excel.xlt",
    "com.microsoft.excel.xlw",
    "com.microsoft.excel.xla",
};
constexpr std::string_view kPowerPointTypes[] = {
    "org.openxmlformats.presentationml.presentation",
    "org.openxmlformats.presentationml.presentation.macroenabled",
    "org.openxmlformats.presentationml.slideshow",
    "org.openxmlformats.presentationml.slideshow.macroenabled",
    "org.openxmlformats.presentationml.template",
    "org.openxmlformats.presentationml.template.macroenabled",
    "com.microsoft.powerpoint.ppt",
    "com.microsoft.powerpoint.pot",
    "com.microsoft.powerpoint.pps",
};
constexpr std::string_view kPhotoshopTypes[] = {
    "com.adobe.photoshop-image",
    "com.adobe.photoshop-large-image",
};
constexpr std::string_view kIllustratorTypes[] = {"com.adobe.illustrator.ai-image"};
constexpr std::string_view kPagesTypes[] = {
    "com.apple.iWork.Pages.pages",       "com.apple.iWork.Pages.pages-tef",
    "com.apple.iWork.Pages.sffpages",    "com.apple.iWork.Pages.template",
    "com.apple.iWork.Pages.sfftemplate",
};
constexpr std::string_view kNumbersTypes[] = {
    "com.apple.iWork.Numbers.numbers",     "com.apple.iWork.Numbers.numbers-tef",
    "com.apple.iWork.Numbers.sffnumbers",  "com.apple.iWork.Numbers.template",
    "com.apple.iWork.Numbers.sfftemplate",
};
constexpr std::string_view kKeynoteTypes[] = {
    "com.apple.keynote.key",          "com.apple.keynote.kth",
    "com.apple.iWork.Keynote.key",    "com.apple.iWork.Keynote.key-tef",
    "com.apple.iWork.Keynote.sffkey", "com.apple.iWork.Keynote.kth",
    "com.apple.iWork.Keynote.sffkth",
};
constexpr std::span<const std::string_view> kFamiliarGroups[] = {
    kWordTypes,        kExcelTypes, kPowerPointTypes, kPhotoshopTypes,
    kIllustratorTypes, kPagesTypes, kNumbersTypes,    kKeynoteTypes,
};

constexpr std::array<Rgb, 8> kDefaultFamiliar = {{
    {24, 90, 189},
    {16, 124, 65},
    {196, 62, 28},
    {59, 111, 174},
    {169, 97, 44},
    {168, 87, 44},
    {59, 128, 83},
    {61, 111, 163},
}};

// The ancestors the table lists for a type (all of them, as one flat list).
std::span<const UTType* const> listed_super_types(const UTType& type) {
  const auto* supers = uti::SUPER_TYPES_MAP.find(type.identifier);
  return supers == nullptr ? std::span<const UTType* const>{} : *supers;
}

bool lists_super_type(const UTType& type, const UTType& candidate) {
  return std::ranges::any_of(listed_super_types(type),
                             [&](const UTType* super) { return *super == candidate; });
}

// The value of the rule that covers `type` best: a rule for its very identifier at once, else
// the most specific rule for the type itself or one of its listed ancestors, the earlier rule
// when neither of two is more specific.
template <typename Rule, typename TypeOf, typename ValueOf>
auto select_rule(std::span<const Rule> rules, const UTType& type, TypeOf type_of, ValueOf value_of)
    -> std::optional<decltype(value_of(rules.front()))> {
  const Rule* best = nullptr;
  for (const Rule& rule : rules) {
    const UTType& ruled = type_of(rule);
    if (ruled.identifier == type.identifier) return value_of(rule);
    if (!(ruled == type) && !lists_super_type(type, ruled)) continue;
    if (best == nullptr) {
      best = &rule;
      continue;
    }
    const UTType& best_type = type_of(*best);
    if (!(ruled == best_type) && lists_super_type(ruled, best_type) &&
        !lists_super_type(best_type, ruled)) {
      best = &rule;
    }
  }
  if (best == nullptr) return std::nullopt;
  return value_of(*best);
}

struct FamilyRule {
  const UTType* type;
  UTTypeFamily family;
};

// The family rows whose identifier the type table knows, in table order.
const std::vector<FamilyRule>& family_rules() {
  static const std::vector<FamilyRule> rules = [] {
    std::vector<FamilyRule> out;
    for (const FamilyRow& row : kFamilyRows) {
      if (const UTType* type = UTType::from_identifier(row.identifier)) {
        out.push_back({type, row.family});
      }
    }
    return out;
  }();
  return rules;
}

}  // namespace

std::string Rgb::display() const { return fmt::format("rgb({}, {}, {})", r, g, b); }

UTTypeFamily family_of(const UTType& type) {
  const auto& rules = family_rules();
  return select_rule(
             std::span<const FamilyRule>(rules), type,
             [](const FamilyRule& rule) -> const UTType& { return *rule.type; },
             [](const FamilyRule& rule) { return rule.family; })
      .value_or(UTTypeFamily::kOther);
}

std::string_view family_name(UTTypeFamily family) {
  return kFamilyNames[static_cast<std::size_t>(family)];
}

UTTypeColorScheme UTTypeColorScheme::from_palette(const std::array<Rgb, kFamilyCount>& palette) {
  UTTypeColorScheme scheme;
  scheme.default_color_ = palette[0];
  for (const FamilyRow& row : kFamilyRows) {
    const UTType* type = UTType::from_identifier(row.identifier);
    if (type == nullptr) continue;
    scheme.set_rule_color(*type, palette[static_cast<std::size_t>(row.family)]);
  }
  return scheme;
}

void UTTypeColorScheme::apply_familiar_overrides(const std::array<Rgb, 8>& familiar) {
  for (std::size_t group = 0; group < familiar.size(); ++group) {
    for (std::string_view identifier : kFamiliarGroups[group]) {
      const UTType* type = UTType::from_identifier(identifier);
      if (type != nullptr) set_rule_color(*type, familiar[group]);
    }
  }
}

void UTTypeColorScheme::set_rule_color(const UTType& type, Rgb color) {
  auto existing = std::ranges::find_if(rules_, [&](const UTTypeColorRule& rule) {
    return rule.type->identifier == type.identifier;
  });
  if (existing != rules_.end()) {
    existing->color = color;
  } else {
    rules_.push_back({&type, color});
  }
}

UTTypeColorScheme UTTypeColorScheme::make_default() {
  UTTypeColorScheme scheme = from_palette(kDefaultPalette);
  scheme.apply_familiar_overrides(kDefaultFamiliar);
  return scheme;
}

Rgb UTTypeColorScheme::color(const UTType& type) const {
  return select_rule(
             std::span<const UTTypeColorRule>(rules_), type,
             [](const UTTypeColorRule& rule) -> const UTType& { return *rule.type; },
             [](const UTTypeColorRule& rule) { return rule.color; })
      .value_or(default_color_);
}

const UTTypeColorScheme& default_uti_color_scheme() {
  static const UTTypeColorScheme scheme = UTTypeColorScheme::make_default();
  return scheme;
}

}  // namespace vantorel::kit::colorful
