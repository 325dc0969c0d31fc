#include "components/kit/file/template/bundle.h"

#include "components/base/text/utf8.h"
#include "components/kit/file/record_files.h"
#include "components/kit/file/stored_json.h"
#include "components/kit/file/template/template_json.h"

namespace vantorel::kit::file::template_ {

namespace fs = std::filesystem;

namespace {

TemplateError failed(std::string_view step, const std::string& cause) {
  return TemplateError::other(std::string(step) + ": " + cause);
}

// Reads the file at `path` with `parse`. Errors: Other "Failed to read file: ..." or "Failed to
// deserialize JSON: ...".
template <class Parse>
auto read_record(const fs::path& path, Parse parse)
    -> std::expected<typename std::invoke_result_t<Parse, std::string_view>::value_type,
                     TemplateError> {
  auto text = read_whole_file(path);
  if (!text) return std::unexpected(failed("Failed to read file", text.error().to_string()));
  auto value = parse(*text);
  if (!value) {
    return std::unexpected(failed("Failed to deserialize JSON", value.error().to_string()));
  }
  return std::move(*value);
}

}  // namespace

ClipTemplateSummary ClipTemplateSummary::from_template(const Template& t) {
  const TemplateSnapshot* current = t.current_snapshot();
  return ClipTemplateSummary{
      .id = t.id,
      .name = t.name,
      .description = t.description,
      .category = t.category,
      .tags = t.tags,
      .variable_count = current ? current->variables.size() : 0,
      .content_length = current ? current->content.size() : 0,
      .snapshot_count = t.snapshots.size(),
      .current_snapshot_id = t.current_snapshot_id,
      .created_at = t.created_at,
      .updated_at = t.updated_at,
      .revision = t.revision,
  };
}

ClipTemplateBundle::ClipTemplateBundle(const fs::path& path, ClipTemplateSummary summary)
    : path_(base::text::lossy_utf8(path.native())), summary_(std::move(summary)) {}

std::expected<ClipTemplateBundle, TemplateError> ClipTemplateBundle::try_from(
    const fs::path& path) {
  if (auto missing = missing_bundle_entry(path, kTemplateSummaryFile, kTemplateFile, "template")) {
    return std::unexpected(TemplateError::other(std::move(*missing)));
  }
  auto summary = read_record(path / kTemplateSummaryFile, template_summary_from_text);
  if (!summary) return std::unexpected(std::move(summary.error()));
  return ClipTemplateBundle(path, std::move(*summary));
}

std::expected<Template, TemplateError> ClipTemplateBundle::load_template() const {
  const fs::path file = path_ / kTemplateFile;
  if (!is_regular_file_at(file)) {
    return std::unexpected(TemplateError::other("Missing template file"));
  }
  return read_record(file, template_from_text);
}

std::expected<ClipTemplateBundle, TemplateError> save_as_template_bundle(const Template& t,
                                                                         const fs::path& parent) {
  if (!names_one_entry(t.id))
    return std::unexpected(TemplateError::other("Invalid template id: " + t.id));
  const fs::path path = (parent / t.id).replace_extension(kTemplateBundleExt);
  if (auto made = create_dir_all(path); !made) {
    return std::unexpected(failed("Failed to create directory", made.error().to_string()));
  }
  if (auto written =
          replace_record_file(path / kTemplateFile, stored_json::pretty(to_json_value(t)));
      !written) {
    return std::unexpected(failed("Failed to write file", written.error().to_string()));
  }
  ClipTemplateSummary summary = ClipTemplateSummary::from_template(t);
  if (auto written = replace_record_file(path / kTemplateSummaryFile,
                                         stored_json::pretty(to_json_value(summary)));
      !written) {
    return std::unexpected(failed("Failed to write file", written.error().to_string()));
  }
  return ClipTemplateBundle(path, std::move(summary));
}

}  // namespace vantorel::kit::file::template_
