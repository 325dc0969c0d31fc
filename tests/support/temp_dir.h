#pragma once

// A fresh directory under the system's temporary directory, removed with everything in it when
// the object goes away. Test-only.

#include <filesystem>
#include <string>
#include <system_error>

#include <fmt/format.h>

#include "components/base/crypto/random.h"

namespace vantorel::testing {

class TempDir {
 public:
  TempDir() {
    path_ = std::filesystem::temp_directory_path() /
            fmt::format("vantorel-test-{:016x}", base::random_u64());
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace vantorel::testing
