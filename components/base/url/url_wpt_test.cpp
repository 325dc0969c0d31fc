// Runs the web-platform-tests URL suite (urltestdata.json, kept beside the repository in
// shared/testdata) through Url::parse: every case must fail where browsers fail and give the
// same getters where they succeed. The file is required; a checkout without it fails here.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "components/base/url/url.h"

namespace vantorel::base {
namespace {

// CTest hands every test the repository root in VANTOREL_SOURCE_DIR; the suite sits in the
// shared directory beside it.
std::filesystem::path suite_path() {
  const char* source = std::getenv("VANTOREL_SOURCE_DIR");
  if (source == nullptr) return {};
  return std::filesystem::path(source) / ".." / "shared" / "testdata" / "wpt-url" /
         "urltestdata.json";
}

nlohmann::json load_suite() {
  const auto path = suite_path();
  if (path.empty()) return nlohmann::json();
  std::ifstream in(path, std::ios::binary);
  if (!in) return nlohmann::json();
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
}

// The getter of a parsed URL that a case's key names; nullopt for keys that are not getters.
std::optional<std::string> getter(const Url& url, const std::string& key) {
  if (key == "href") return url.href();
  if (key == "protocol") return std::string(url.protocol());
  if (key == "username") return std::string(url.username());
  if (key == "password") return std::string(url.password());
  if (key == "host") return std::string(url.host());
  if (key == "hostname") return std::string(url.hostname());
  if (key == "port") return std::string(url.port());
  if (key == "pathname") return std::string(url.pathname());
  if (key == "search") return std::string(url.search());
  if (key == "hash") return std::string(url.hash());
  if (key == "origin") return url.origin();
  if (key == "searchParams") return url.search_params().to_string();
  return std::nullopt;
}

TEST(UrlConformance, PassesEveryWebPlatformTestsCase) {
  const auto suite = load_suite();
  ASSERT_TRUE(suite.is_array() && !suite.empty())
      << "the URL conformance suite is missing or unreadable at " << suite_path()
      << " (VANTOREL_SOURCE_DIR must name the repository root)";

  int cases = 0;
  for (const auto& c : suite) {
    if (!c.is_object()) continue;  // the file's comments are plain strings
    ++cases;
    const std::string input = c.at("input").get<std::string>();
    const auto& base_text = c.at("base");
    SCOPED_TRACE(testing::Message()
                 << "input " << nlohmann::json(input).dump() << " base " << base_text.dump());

    std::optional<Url> base;
    if (base_text.is_string()) {
      auto parsed_base = Url::parse(base_text.get<std::string>());
      if (!parsed_base) {
        ADD_FAILURE() << "base refused: " << parsed_base.error().to_string();
        continue;
      }
      base = std::move(*parsed_base);
    }
    auto url = Url::parse(input, base ? &*base : nullptr);

    if (c.value("failure", false)) {
      EXPECT_FALSE(url) << "parsed as " << url->href();
      continue;
    }
    if (!url) {
      ADD_FAILURE() << "refused: " << url.error().to_string();
      continue;
    }
    for (const auto& [key, expected] : c.items()) {
      auto actual = getter(*url, key);
      if (!actual) continue;
      EXPECT_EQ(*actual, expected.get<std::string>()) << key;
    }
  }
  EXPECT_GT(cases, 0);
}

}  // namespace
}  // namespace vantorel::base
