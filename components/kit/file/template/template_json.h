#pragma once

// The JSON forms of templates: a template file holds one Template, a template summary file one
// ClipTemplateSummary. Written with every field, members in declared order and absent values as
// null; read with members in any order, unknown members skipped, a repeated member refused, the
// documented defaults for missing members (a template file may leave out its tags, a summary
// file may not), and every record also accepted as an array of its fields. Stateless;
// thread-safe.

#include <string_view>

#include "components/base/json/error.h"
#include "components/base/json/value.h"
#include "components/kit/file/template/bundle.h"
#include "components/kit/file/template/template.h"

namespace vantorel::kit::file::template_ {

base::json::Value to_json_value(const TemplateSnapshot& snapshot);
base::json::Value to_json_value(const Template& t);
base::json::Value to_json_value(const ClipTemplateSummary& summary);

// One JSON value; only white space may follow it. Errors: the JSON reader's, with position.
base::json::Result<Template> template_from_text(std::string_view text);
base::json::Result<ClipTemplateSummary> template_summary_from_text(std::string_view text);

}  // namespace vantorel::kit::file::template_
