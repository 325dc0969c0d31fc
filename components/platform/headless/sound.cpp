#include "components/platform/headless/sound.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <utility>

namespace vantorel::platform::headless {

namespace {

constexpr std::size_t kMaxSoundFileBytes = 64u << 20;

std::uint32_t le32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
         (std::uint32_t{p[3]} << 24);
}

bool starts_with(base::ByteView bytes, std::size_t at, const char* magic) {
  const std::size_t n = std::strlen(magic);
  return bytes.size() >= at + n && std::memcmp(bytes.data() + at, magic, n) == 0;
}

bool is_sound(base::ByteView b) {
  if (starts_with(b, 0, "RIFF") && starts_with(b, 8, "WAVE")) return true;
  if (starts_with(b, 0, "FORM") && (starts_with(b, 8, "AIFF") || starts_with(b, 8, "AIFC"))) {
    return true;
  }
  if (starts_with(b, 0, "caff")) return true;
  if (starts_with(b, 0, "ID3")) return true;
  if (b.size() >= 2 && b[0] == 0xFF && (b[1] & 0xE0) == 0xE0) return true;  // MPEG audio frame
  return starts_with(b, 4, "ftyp");
}

// The duration of a RIFF WAVE file: data chunk size over the byte rate of its format chunk.
double wave_duration(base::ByteView b) {
  if (!(starts_with(b, 0, "RIFF") && starts_with(b, 8, "WAVE"))) return 0;
  std::uint32_t byte_rate = 0;
  std::size_t at = 12;
  while (at + 8 <= b.size()) {
    const std::uint32_t size = le32(b.data() + at + 4);
    if (starts_with(b, at, "fmt ") && size >= 16 && at + 8 + 16 <= b.size()) {
      byte_rate = le32(b.data() + at + 8 + 8);
    } else if (starts_with(b, at, "data")) {
      return byte_rate ? static_cast<double>(size) / byte_rate : 0;
    }
    at += 8 + size + (size & 1);
  }
  return 0;
}

}  // namespace

class Sounds::Sound final : public LoadedSound {
 public:
  Sound(std::shared_ptr<State> state, std::string source, double duration)
      : state_(std::move(state)), source_(std::move(source)), duration_(duration) {}

  bool play() override {
    {
      std::lock_guard lock(state_->mutex);
      if (state_->refuse_plays) return false;
    }
    state_->played.add({source_, duration_});
    return true;
  }

  double duration_seconds() override { return duration_; }

 private:
  std::shared_ptr<State> state_;
  std::string source_;
  double duration_;
};

Sounds::Sounds() : state_(std::make_shared<State>()) {}

void Sounds::beep() { state_->played.add({"beep", 0}); }

std::unique_ptr<LoadedSound> Sounds::load_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  base::Bytes bytes;
  char buffer[65536];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    bytes.insert(bytes.end(), buffer, buffer + in.gcount());
    if (bytes.size() > kMaxSoundFileBytes) return nullptr;
  }
  if (!is_sound(bytes)) return nullptr;
  return std::make_unique<Sound>(state_, path.string(), wave_duration(bytes));
}

std::unique_ptr<LoadedSound> Sounds::load_data(base::ByteView bytes) {
  if (!is_sound(bytes)) return nullptr;
  return std::make_unique<Sound>(state_, "data:" + std::to_string(bytes.size()),
                                 wave_duration(bytes));
}

void Sounds::refuse_plays(bool refuse) {
  std::lock_guard lock(state_->mutex);
  state_->refuse_plays = refuse;
}

}  // namespace vantorel::platform::headless
