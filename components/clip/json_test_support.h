#pragma once

// Reads a JSON form through each of the three inputs and reports "ok" or the error text.

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

#include "components/clip/clip_json.h"

namespace vantorel::clip::testing {

template <class T>
std::string via_text(std::string_view s) {
  auto r = from_json_text<T>(s);
  return r ? "ok" : r.error().to_string();
}

template <class T>
std::string via_document(std::string_view s) {
  auto r = from_json_document<T>(nlohmann::json::parse(s));
  return r ? "ok" : r.error().to_string();
}

template <class T>
std::string via_buffered(std::string_view s) {
  auto v = base::json::from_text(s, [](auto& d) { return d.read_buffered(); });
  if (!v) return v.error().to_string();
  auto r = from_json_buffered<T>(*v);
  return r ? "ok" : r.error().to_string();
}

// Reads text and writes the value back.
template <class T>
std::string rewrite(std::string_view s) {
  auto r = from_json_text<T>(s);
  return r ? to_json(*r) : r.error().to_string();
}

}  // namespace vantorel::clip::testing
