#pragma once

// An in-memory general pasteboard: starts empty with change count 0, moves the change count on
// every clear, records every request except change-count reads (which a watcher makes several
// times a second; those are only counted) and can be scripted by tests and by the headless
// shell, which copies into it as another application would. Thread-safe.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "components/platform/headless/request_log.h"
#include "components/platform/pasteboard.h"

namespace vantorel::platform::headless {

struct PasteboardRequest {
  enum class Kind { Items, Types, DataForType, Clear, Write };
  Kind kind;
  std::string type;                   // DataForType
  std::vector<PasteboardItem> items;  // Write
  bool accepted = true;               // Write: false when the write was refused
};

class Pasteboard final : public platform::Pasteboard {
 public:
  std::int64_t change_count() override;
  std::optional<std::vector<PasteboardItem>> items() override;
  std::vector<std::string> types() override;
  std::optional<base::Bytes> data_for_type(std::string_view type) override;
  std::int64_t clear_contents() override;
  bool write_objects(std::vector<PasteboardItem> items) override;

  // Replaces the contents as another application copying would: clear, then write. Returns the
  // change count after the copy. Not recorded as a request of this application.
  std::int64_t copy_from_other_application(std::vector<PasteboardItem> items);

  // Scripting.
  void set_change_count(std::int64_t count);
  void refuse_writes(bool refuse);
  void answer_without_items(bool no_items);

  // What is on the pasteboard now, and its change count, without recording or counting a read.
  std::vector<PasteboardItem> contents() const;
  std::int64_t current_change_count() const;
  std::vector<PasteboardRequest> requests() const { return requests_.entries(); }
  std::uint64_t change_count_reads() const;

 private:
  mutable std::mutex mutex_;
  std::vector<PasteboardItem> items_;
  std::int64_t change_count_ = 0;
  std::uint64_t change_count_reads_ = 0;
  bool refuse_writes_ = false;
  bool answer_without_items_ = false;
  RequestLog<PasteboardRequest> requests_;
};

}  // namespace vantorel::platform::headless
