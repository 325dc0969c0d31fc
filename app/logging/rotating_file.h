#pragma once

// The application's log file: lines are appended to <directory>/<stem>.log; when a line would
// make the file grow beyond the size limit, the file is closed and renamed to
// <stem>_<local date and time>.log and a new one begins, and only the most recent rotated files
// are kept. Failures never reach the caller: a file that cannot be written is skipped (and
// opened again at the next line). Not thread-safe: its one writer serialises the lines.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "components/base/fs/fd.h"

namespace vantorel::app::logging {

struct RotationSettings {
  std::uint64_t max_bytes = 5'242'880;  // 5 MiB
  std::size_t keep = 4;                 // rotated files kept
};

class RotatingLogFile {
 public:
  using Now = std::function<std::chrono::system_clock::time_point()>;

  RotatingLogFile(
      std::filesystem::path directory, std::string stem, RotationSettings settings = {},
      Now now = [] { return std::chrono::system_clock::now(); });

  // Appends `line` (with its line end), rotating first when it would pass the limit.
  void write(std::string_view line);
  void flush();

  std::filesystem::path path() const { return directory_ / (stem_ + ".log"); }

 private:
  bool open();
  void rotate();
  void prune();

  std::filesystem::path directory_;
  std::string stem_;
  RotationSettings settings_;
  Now now_;
  base::UniqueFd fd_;
  std::uint64_t size_ = 0;
};

// The date and time a rotated file is named after, in local time: "2026-12-16_20-41-07".
std::string rotation_stamp(std::chrono::system_clock::time_point time);

}  // namespace vantorel::app::logging
