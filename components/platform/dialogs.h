#pragma once

// Native dialogs: a message with buttons, and pickers for a file or a folder. They block the
// calling thread until the user answers.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vantorel::platform {

struct MessageDialog {
  enum class Kind { Info, Warning, Error };
  enum class Buttons { Ok, OkCancel, YesNo };
  std::string title;
  std::string message;
  Kind kind = Kind::Info;
  Buttons buttons = Buttons::Ok;
};

struct FileDialog {
  enum class Mode { OpenFile, OpenFolder, SaveFile };
  Mode mode = Mode::OpenFile;
  std::string title;
  std::optional<std::filesystem::path> directory;  // where the dialog starts
  std::optional<std::string> file_name;            // proposed name (SaveFile)
  std::vector<std::string> extensions;  // accepted extensions without the dot; empty: all
};

// Thread-safe. Do not call from the main thread: the dialog runs its own wait there.
class Dialogs {
 public:
  virtual ~Dialogs() = default;

  // True when the user confirmed (Ok or Yes); false when they cancelled or closed it.
  virtual bool show_message(const MessageDialog& dialog) = 0;
  // The chosen path; nullopt when cancelled.
  virtual std::optional<std::filesystem::path> pick_path(const FileDialog& dialog) = 0;
};

}  // namespace vantorel::platform
