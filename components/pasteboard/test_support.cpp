#include "components/pasteboard/test_support.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "components/pasteboard/clip_type_table.h"

namespace vantorel::pasteboard::testing {

namespace {

// The clip model derives file types from the installed table, so every test sees the real one.
class TypeTableEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { install_clip_type_table(); }
};

const auto* const kTypeTableEnvironment =
    ::testing::AddGlobalTestEnvironment(new TypeTableEnvironment);

}  // namespace


base::Bytes bytes_of(std::string_view text) { return base::Bytes(text.begin(), text.end()); }

std::string text_of(const base::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

platform::PasteboardItem pasteboard_item(
    std::vector<std::pair<std::string, std::string>> representations) {
  platform::PasteboardItem item;
  for (auto& [type, data] : representations) item.set_data(type, bytes_of(data));
  return item;
}

std::string file_url(const std::filesystem::path& path) {
  std::string out = "file://";
  for (const char c : path.string()) {
    const auto u = static_cast<unsigned char>(c);
    const bool plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                       c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
    out += plain ? std::string(1, c) : fmt::format("%{:02X}", u);
  }
  return out;
}

}  // namespace vantorel::pasteboard::testing
