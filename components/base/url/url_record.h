#pragma once

// The URL as the parser builds it, component by component, before it is serialised into a Url.
// Internal to the URL code.

#include <cstdint>
#include <optional>
#include <string>

#include "components/base/url/url.h"

namespace vantorel::base {

struct Url::Record {
  std::string scheme;
  std::string username;
  std::string password;
  std::optional<Host> host;  // nullopt: the URL has no host at all
  std::optional<std::uint16_t> port;
  bool opaque_path = false;
  // A list path kept in serialised form: each segment preceded by "/" ("" is the empty list,
  // "/" a list of one empty segment). An opaque path is kept as its text.
  std::string path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;
};

}  // namespace vantorel::base
