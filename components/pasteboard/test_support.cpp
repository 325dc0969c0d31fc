#include "components/pasteboard/test_support.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fstream>

#include "components/base/crypto/random.h"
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

ScratchDir::ScratchDir() {
  path_ = std::filesystem::temp_directory_path() /
          fmt::format("vantorel-pasteboard-{}", base::to_hex(base::random_bytes(8)));
  std::filesystem::create_directories(path_);
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::filesystem::path ScratchDir::write(const std::string& name, std::string_view content) const {
  const auto file = path_ / name;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  return file;
}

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
