#pragma once

// The JSON form of template variables, inside a template file. The two unions are objects whose
// "type" member names the variant ("user_input", "builtin", "clip_data", "plugin"; "regex",
// "min_length", "max_length", "range", "one_of") beside the variant's own members. Written with
// every field, in declared order, "type" first, absent values as null; read with members in any
// order ("type" anywhere), unknown members skipped, a repeated member refused, the documented
// defaults, and every record also accepted as an array of its fields (the tag first for the
// unions). Stateless; thread-safe.

#include "components/base/json/deserialize.h"
#include "components/base/json/value.h"
#include "components/kit/file/stored_json.h"
#include "components/kit/file/template/variable.h"

namespace vantorel::kit::file::template_ {

base::json::Value to_json_value(const ValidationRule& rule);
base::json::Value to_json_value(const VariableSource& source);
base::json::Value to_json_value(const TemplateVariable& variable);

namespace json {

namespace bj = base::json;
using bj::Presence;

inline constexpr std::string_view kRuleTags[] = {"regex", "min_length", "max_length", "range",
                                                 "one_of"};
inline constexpr std::string_view kSourceTags[] = {"user_input", "builtin", "clip_data", "plugin"};

template <class D>
bj::Result<ValidationRule> read_validation_rule(D& d) {
  using R = ValidationRule;
  static const auto regex = bj::struct_variant<R::Regex>(
      "ValidationRule::Regex", bj::field("pattern", &R::Regex::pattern, bj::read_string),
      bj::field("message", &R::Regex::message, bj::optional(bj::read_string), Presence::kOptional));
  static const auto min_length = bj::struct_variant<R::MinLength>(
      "ValidationRule::MinLength", bj::field("length", &R::MinLength::length, bj::read_u64),
      bj::field("message", &R::MinLength::message, bj::optional(bj::read_string),
                Presence::kOptional));
  static const auto max_length = bj::struct_variant<R::MaxLength>(
      "ValidationRule::MaxLength", bj::field("length", &R::MaxLength::length, bj::read_u64),
      bj::field("message", &R::MaxLength::message, bj::optional(bj::read_string),
                Presence::kOptional));
  static const auto range = bj::struct_variant<R::Range>(
      "ValidationRule::Range",
      bj::field("min", &R::Range::min, bj::optional(stored_json::read_i64), Presence::kOptional),
      bj::field("max", &R::Range::max, bj::optional(stored_json::read_i64), Presence::kOptional),
      bj::field("message", &R::Range::message, bj::optional(bj::read_string), Presence::kOptional));
  static const auto one_of = bj::struct_variant<R::OneOf>(
      "ValidationRule::OneOf", bj::field("values", &R::OneOf::values, bj::vec(bj::read_string)),
      bj::field("message", &R::OneOf::message, bj::optional(bj::read_string), Presence::kOptional));
  return stored_json::read_tagged(
      d, "ValidationRule", kRuleTags,
      [](std::size_t index, bj::BufferedReader& r) -> bj::Result<ValidationRule> {
        auto wrap = [](auto read) -> bj::Result<ValidationRule> {
          if (!read) return std::unexpected(std::move(read.error()));
          return ValidationRule{std::move(*read)};
        };
        switch (index) {
          case 0:
            return wrap(r.read_struct(regex));
          case 1:
            return wrap(r.read_struct(min_length));
          case 2:
            return wrap(r.read_struct(max_length));
          case 3:
            return wrap(r.read_struct(range));
          default:
            return wrap(r.read_struct(one_of));
        }
      });
}

template <class D>
bj::Result<VariableSource> read_variable_source(D& d) {
  using S = VariableSource;
  static const auto user_input = bj::struct_variant<S::UserInput>(
      "VariableSource::UserInput",
      bj::field("default_value", &S::UserInput::default_value, bj::optional(bj::read_string),
                Presence::kOptional),
      bj::field("required", &S::UserInput::required, bj::read_bool, Presence::kOptionalTrailing),
      bj::field("validation", &S::UserInput::validation,
                bj::optional([](auto& v) { return read_validation_rule(v); }),
                Presence::kOptional));
  static const auto builtin = bj::struct_variant<S::Builtin>(
      "VariableSource::Builtin", bj::field("function", &S::Builtin::function, bj::read_string),
      bj::field("args", &S::Builtin::args, bj::vec(bj::read_string), Presence::kOptionalTrailing));
  static const auto clip_data = bj::struct_variant<S::ClipData>(
      "VariableSource::ClipData", bj::field("field", &S::ClipData::field, bj::read_string));
  static const auto plugin = bj::struct_variant<S::Plugin>(
      "VariableSource::Plugin", bj::field("plugin_id", &S::Plugin::plugin_id, bj::read_string),
      bj::field("method", &S::Plugin::method, bj::read_string),
      bj::field("args", &S::Plugin::args, bj::vec(bj::read_string), Presence::kOptionalTrailing));
  return stored_json::read_tagged(
      d, "VariableSource", kSourceTags,
      [](std::size_t index, bj::BufferedReader& r) -> bj::Result<VariableSource> {
        auto wrap = [](auto read) -> bj::Result<VariableSource> {
          if (!read) return std::unexpected(std::move(read.error()));
          return VariableSource{std::move(*read)};
        };
        switch (index) {
          case 0:
            return wrap(r.read_struct(user_input));
          case 1:
            return wrap(r.read_struct(builtin));
          case 2:
            return wrap(r.read_struct(clip_data));
          default:
            return wrap(r.read_struct(plugin));
        }
      });
}

template <class D>
bj::Result<TemplateVariable> read_template_variable(D& d) {
  static const auto visitor = bj::record<TemplateVariable>(
      "TemplateVariable", bj::field("name", &TemplateVariable::name, bj::read_string),
      bj::field("description", &TemplateVariable::description, bj::optional(bj::read_string),
                Presence::kOptional),
      bj::field("source", &TemplateVariable::source,
                [](auto& v) { return read_variable_source(v); }));
  return d.read_struct(visitor);
}

}  // namespace json

}  // namespace vantorel::kit::file::template_
