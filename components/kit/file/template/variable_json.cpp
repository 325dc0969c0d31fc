#include "components/kit/file/template/variable_json.h"

namespace vantorel::kit::file::template_ {

namespace bj = base::json;
namespace sj = stored_json;

namespace {

using sj::text;

// The object of a union variant: "type" first, then the variant's members.
bj::Value tagged(std::string_view tag, bj::Value::Object members) {
  members.insert(members.begin(), bj::Member{"type", bj::Value::string(std::string(tag))});
  return bj::Value::object(std::move(members));
}

struct RuleMembers {
  bj::Value::Object operator()(const ValidationRule::Regex& r) const {
    return {{"pattern", text(r.pattern)}, {"message", sj::optional_string(r.message)}};
  }
  bj::Value::Object operator()(const ValidationRule::MinLength& r) const {
    return {{"length", bj::Value::unsigned_integer(r.length)},
            {"message", sj::optional_string(r.message)}};
  }
  bj::Value::Object operator()(const ValidationRule::MaxLength& r) const {
    return {{"length", bj::Value::unsigned_integer(r.length)},
            {"message", sj::optional_string(r.message)}};
  }
  bj::Value::Object operator()(const ValidationRule::Range& r) const {
    return {{"min", sj::optional_signed(r.min)},
            {"max", sj::optional_signed(r.max)},
            {"message", sj::optional_string(r.message)}};
  }
  bj::Value::Object operator()(const ValidationRule::OneOf& r) const {
    return {{"values", sj::string_list(r.values)}, {"message", sj::optional_string(r.message)}};
  }
};

struct SourceMembers {
  bj::Value::Object operator()(const VariableSource::UserInput& s) const {
    return {{"default_value", sj::optional_string(s.default_value)},
            {"required", bj::Value::boolean(s.required)},
            {"validation", s.validation ? to_json_value(*s.validation) : bj::Value()}};
  }
  bj::Value::Object operator()(const VariableSource::Builtin& s) const {
    return {{"function", text(s.function)}, {"args", sj::string_list(s.args)}};
  }
  bj::Value::Object operator()(const VariableSource::ClipData& s) const {
    return {{"field", text(s.field)}};
  }
  bj::Value::Object operator()(const VariableSource::Plugin& s) const {
    return {{"plugin_id", text(s.plugin_id)},
            {"method", text(s.method)},
            {"args", sj::string_list(s.args)}};
  }
};

}  // namespace

bj::Value to_json_value(const ValidationRule& rule) {
  return tagged(json::kRuleTags[rule.value.index()], std::visit(RuleMembers{}, rule.value));
}

bj::Value to_json_value(const VariableSource& source) {
  return tagged(json::kSourceTags[source.value.index()], std::visit(SourceMembers{}, source.value));
}

bj::Value to_json_value(const TemplateVariable& variable) {
  return bj::Value::object({
      {"name", text(variable.name)},
      {"description", sj::optional_string(variable.description)},
      {"source", to_json_value(variable.source)},
  });
}

}  // namespace vantorel::kit::file::template_
