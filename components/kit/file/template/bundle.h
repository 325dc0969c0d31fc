#pragma once

// A template on disk: the bundle directory `<id>.cliptplbundle` with "template.cliptpl" (the
// whole template, every snapshot and its variables included) and "summary.cliptplsummary" (its
// summary), both pretty-printed JSON. A save writes the template file first and the summary file
// last, each replaced whole through a rename; opening reads only the summary. Every operation
// blocks on the file system; run it on the blocking pool. No locks: two saves of one template at
// once are not coordinated.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "components/kit/file/template/error.h"
#include "components/kit/file/template/template.h"

namespace vantorel::kit::file::template_ {

inline constexpr std::string_view kTemplateFile = "template.cliptpl";
inline constexpr std::string_view kTemplateSummaryFile = "summary.cliptplsummary";
inline constexpr std::string_view kTemplateBundleExt = "cliptplbundle";

// The short form of a template shown in lists and stored beside it.
struct ClipTemplateSummary {
  std::string id;
  std::optional<std::string> name;
  std::optional<std::string> description;
  std::optional<std::string> category;
  std::vector<std::string> tags;
  std::uint64_t variable_count = 0;  // of the current snapshot; 0 without one
  std::uint64_t content_length = 0;  // UTF-8 bytes of the current text; 0 without one
  std::uint64_t snapshot_count = 0;
  std::optional<std::string> current_snapshot_id;
  std::uint64_t created_at = 0;
  std::uint64_t updated_at = 0;
  std::uint64_t revision = 0;

  static ClipTemplateSummary from_template(const Template& t);

  friend bool operator==(const ClipTemplateSummary&, const ClipTemplateSummary&) = default;
};

// An opened template bundle: its summary and its directory. Holds no open file; a plain value,
// thread-compatible.
class ClipTemplateBundle {
 public:
  // Touches nothing on disk. Bytes of the path that are not UTF-8 become U+FFFD.
  ClipTemplateBundle(const std::filesystem::path& path, ClipTemplateSummary summary);

  // Opens the bundle at `path` (links followed) by reading its summary; the template file must
  // be there but is not read. Errors (all Other): "Not a directory", "Missing summary file",
  // "Missing template file", "Failed to read file: ...", "Failed to deserialize JSON: ...".
  static std::expected<ClipTemplateBundle, TemplateError> try_from(
      const std::filesystem::path& path);

  const std::filesystem::path& path() const { return path_; }
  const ClipTemplateSummary& summary() const { return summary_; }

  // The template as stored. Errors (Other): "Missing template file", "Failed to read file: ...",
  // "Failed to deserialize JSON: ...".
  std::expected<Template, TemplateError> load_template() const;

 private:
  std::filesystem::path path_;
  ClipTemplateSummary summary_;
};

// Saves `t` as `<parent>/<id>.cliptplbundle` (the id's extension, if any, replaced). Errors
// (Other): "Invalid template id: <id>" for an id that is empty, "." or "..", or holds '/' or NUL
// (nothing written); "Failed to create directory: ...", "Failed to write file: ...". A failure
// after the template file leaves it beside the previous summary file.
std::expected<ClipTemplateBundle, TemplateError> save_as_template_bundle(
    const Template& t, const std::filesystem::path& parent);

}  // namespace vantorel::kit::file::template_
