#pragma once

// Short sounds: the system alert sound, and sounds loaded from a file or from bytes in memory
// (caf, wav, aif, aiff, mp3, m4a) that can then be played.

#include <filesystem>
#include <memory>

#include "components/base/bytes.h"

namespace vantorel::platform {

// One loaded sound. Thread-safe.
class LoadedSound {
 public:
  virtual ~LoadedSound() = default;

  // Starts playing and returns at once; false when the system refuses.
  virtual bool play() = 0;
  // The length in seconds (0 when unknown).
  virtual double duration_seconds() = 0;
};

// Thread-safe.
class Sounds {
 public:
  virtual ~Sounds() = default;

  // Plays the system alert sound.
  virtual void beep() = 0;
  // Loads the sound file at `path` (read when played, not copied); nullptr when it is missing or
  // not a sound.
  virtual std::unique_ptr<LoadedSound> load_file(const std::filesystem::path& path) = 0;
  // Loads a sound from the bytes of a sound file; nullptr when they are not a sound.
  virtual std::unique_ptr<LoadedSound> load_data(base::ByteView bytes) = 0;
};

}  // namespace vantorel::platform
