#pragma once

// Headless sounds: nothing is heard. Loading checks that the bytes are a sound file of a known
// container (RIFF WAVE, AIFF, CAF, MP3, MPEG-4 audio); a WAVE file's duration is read from its
// header. Every beep and play is recorded; plays can be scripted to fail. Thread-safe.

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "components/platform/headless/request_log.h"
#include "components/platform/sound.h"

namespace vantorel::platform::headless {

struct PlayedSound {
  std::string source;  // "beep", the file path, or "data:<byte count>"
  double duration_seconds = 0;
};

class Sounds final : public platform::Sounds {
 public:
  Sounds();

  void beep() override;
  std::unique_ptr<LoadedSound> load_file(const std::filesystem::path& path) override;
  std::unique_ptr<LoadedSound> load_data(base::ByteView bytes) override;

  // Scripting: plays are refused from now on.
  void refuse_plays(bool refuse);

  std::vector<PlayedSound> played() const { return state_->played.entries(); }

 private:
  struct State {
    std::mutex mutex;
    bool refuse_plays = false;
    RequestLog<PlayedSound> played;
  };
  class Sound;

  std::shared_ptr<State> state_;
};

}  // namespace vantorel::platform::headless
