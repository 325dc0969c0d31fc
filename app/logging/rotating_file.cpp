#include "app/logging/rotating_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <system_error>
#include <vector>

#include <fmt/format.h>

namespace vantorel::app::logging {

namespace fs = std::filesystem;

std::string rotation_stamp(std::chrono::system_clock::time_point time) {
  const std::time_t t = std::chrono::system_clock::to_time_t(time);
  std::tm local{};
  ::localtime_r(&t, &local);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%d_%H-%M-%S", &local);
  return buffer;
}

RotatingLogFile::RotatingLogFile(fs::path directory, std::string stem, RotationSettings settings,
                                 Now now)
    : directory_(std::move(directory)),
      stem_(std::move(stem)),
      settings_(settings),
      now_(std::move(now)) {
  open();
}

void RotatingLogFile::write(std::string_view line) {
  if (!fd_.valid() && !open()) return;
  if (size_ > 0 && size_ + line.size() > settings_.max_bytes) {
    rotate();
    if (!fd_.valid()) return;
  }
  if (!base::write_all(fd_.get(), base::as_bytes(line))) {
    // A file that cannot be written (disk full, removed directory) is given up; the next line
    // opens it again (and counts its size afresh).
    fd_.close();
    return;
  }
  size_ += line.size();
}

void RotatingLogFile::flush() {
  if (fd_.valid()) ::fsync(fd_.get());
}

bool RotatingLogFile::open() {
  std::error_code ec;
  fs::create_directories(directory_, ec);
  fd_ = base::UniqueFd(
      ::open(path().c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd_.valid()) return false;
  struct stat st {};
  size_ = ::fstat(fd_.get(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  return true;
}

void RotatingLogFile::rotate() {
  fd_.close();
  const std::string stamp = rotation_stamp(now_());
  fs::path target = directory_ / fmt::format("{}_{}.log", stem_, stamp);
  std::error_code ec;
  // Two rotations within one second get numbered names instead of overwriting each other.
  for (int n = 1; fs::exists(target, ec) && n < 1000; ++n) {
    target = directory_ / fmt::format("{}_{}-{}.log", stem_, stamp, n);
  }
  fs::rename(path(), target, ec);
  prune();
  open();
}

void RotatingLogFile::prune() {
  struct Rotated {
    fs::file_time_type time;
    fs::path path;
  };
  std::vector<Rotated> rotated;
  std::error_code ec;
  const std::string prefix = stem_ + "_";
  for (const auto& entry : fs::directory_iterator(directory_, ec)) {
    const auto name = entry.path().filename().string();
    if (!name.starts_with(prefix) || !name.ends_with(".log")) continue;
    std::error_code entry_ec;
    if (!entry.is_regular_file(entry_ec)) continue;
    rotated.push_back({entry.last_write_time(entry_ec), entry.path()});
  }
  if (rotated.size() <= settings_.keep) return;
  std::sort(rotated.begin(), rotated.end(), [](const Rotated& a, const Rotated& b) {
    return a.time != b.time ? a.time > b.time : a.path.filename() > b.path.filename();
  });
  for (std::size_t i = settings_.keep; i < rotated.size(); ++i) fs::remove(rotated[i].path, ec);
}

}  // namespace vantorel::app::logging
