#pragma once

// The variables of a template text: each names where its value comes from (typed by the user,
// a built-in function, clipboard data, a plugin method) and, for typed values, the rule the
// value must satisfy. Stored and copied exactly as given; nothing here interprets them. Plain
// value types; thread-compatible. (`template` is a C++ keyword, hence `template_`.)

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace vantorel::kit::file::template_ {

struct ValidationRule {
  struct Regex {
    std::string pattern;
    std::optional<std::string> message;
    friend bool operator==(const Regex&, const Regex&) = default;
  };
  struct MinLength {
    std::uint64_t length = 0;
    std::optional<std::string> message;
    friend bool operator==(const MinLength&, const MinLength&) = default;
  };
  struct MaxLength {
    std::uint64_t length = 0;
    std::optional<std::string> message;
    friend bool operator==(const MaxLength&, const MaxLength&) = default;
  };
  struct Range {
    std::optional<std::int64_t> min;
    std::optional<std::int64_t> max;
    std::optional<std::string> message;
    friend bool operator==(const Range&, const Range&) = default;
  };
  struct OneOf {
    std::vector<std::string> values;
    std::optional<std::string> message;
    friend bool operator==(const OneOf&, const OneOf&) = default;
  };
  std::variant<Regex, MinLength, MaxLength, Range, OneOf> value;

  friend bool operator==(const ValidationRule&, const ValidationRule&) = default;
};

struct VariableSource {
  struct UserInput {
    std::optional<std::string> default_value;
    bool required = false;
    std::optional<ValidationRule> validation;
    friend bool operator==(const UserInput&, const UserInput&) = default;
  };
  struct Builtin {
    std::string function;
    std::vector<std::string> args;
    friend bool operator==(const Builtin&, const Builtin&) = default;
  };
  struct ClipData {
    std::string field;
    friend bool operator==(const ClipData&, const ClipData&) = default;
  };
  struct Plugin {
    std::string plugin_id;
    std::string method;
    std::vector<std::string> args;
    friend bool operator==(const Plugin&, const Plugin&) = default;
  };
  // A value typed by the user, without default, requirement or rule. (Spelled out: the variant
  // cannot see UserInput's member defaults while this type is being declared.)
  VariableSource() : value(UserInput{}) {}
  // Each variant converts.
  template <class Variant>
  requires(std::is_same_v<Variant, UserInput> || std::is_same_v<Variant, Builtin> ||
           std::is_same_v<Variant, ClipData> || std::is_same_v<Variant, Plugin>)
      VariableSource(Variant v)
      : value(std::move(v)) {}  // NOLINT(google-explicit-constructor)

  std::variant<UserInput, Builtin, ClipData, Plugin> value;

  friend bool operator==(const VariableSource&, const VariableSource&) = default;
};

struct TemplateVariable {
  std::string name;
  std::optional<std::string> description;
  VariableSource source;

  friend bool operator==(const TemplateVariable&, const TemplateVariable&) = default;
};

}  // namespace vantorel::kit::file::template_
