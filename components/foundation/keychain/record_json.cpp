#include "components/foundation/keychain/record_json.h"

#include <set>
#include <vector>

namespace vantorel::foundation::keychain {

std::optional<nlohmann::json> parse_strict_json(std::string_view text) {
  // The parser keeps only one of two equal member names; the callback sees every one of them.
  std::vector<std::set<std::string>> open_objects;
  bool repeated_member = false;
  auto watch = [&](int, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
    switch (event) {
      case nlohmann::json::parse_event_t::object_start:
        open_objects.emplace_back();
        break;
      case nlohmann::json::parse_event_t::key:
        if (!open_objects.back().insert(parsed.get<std::string>()).second) repeated_member = true;
        break;
      case nlohmann::json::parse_event_t::object_end:
        open_objects.pop_back();
        break;
      default:
        break;
    }
    return true;
  };
  nlohmann::json value = nlohmann::json::parse(text, watch, /*allow_exceptions=*/false);
  if (value.is_discarded() || repeated_member) return std::nullopt;
  return value;
}

std::expected<std::string, std::string> RecordJson<std::string>::write(const std::string& text) {
  try {
    return nlohmann::json(text).dump();
  } catch (const nlohmann::json::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
}

std::optional<std::string> RecordJson<std::string>::read(std::string_view json_text) {
  auto value = parse_strict_json(json_text);
  if (!value || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

}  // namespace vantorel::foundation::keychain
