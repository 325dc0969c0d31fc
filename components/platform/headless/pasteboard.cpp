#include "components/platform/headless/pasteboard.h"

#include <algorithm>
#include <utility>

namespace vantorel::platform::headless {

std::int64_t Pasteboard::change_count() {
  std::lock_guard lock(mutex_);
  ++change_count_reads_;
  return change_count_;
}

std::optional<std::vector<PasteboardItem>> Pasteboard::items() {
  requests_.add({PasteboardRequest::Kind::Items, {}, {}});
  std::lock_guard lock(mutex_);
  if (answer_without_items_) return std::nullopt;
  return items_;
}

std::vector<std::string> Pasteboard::types() {
  requests_.add({PasteboardRequest::Kind::Types, {}, {}});
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& item : items_) {
    for (const auto& r : item.representations()) {
      if (std::find(out.begin(), out.end(), r.type) == out.end()) out.push_back(r.type);
    }
  }
  return out;
}

std::optional<base::Bytes> Pasteboard::data_for_type(std::string_view type) {
  requests_.add({PasteboardRequest::Kind::DataForType, std::string(type), {}});
  std::lock_guard lock(mutex_);
  for (const auto& item : items_) {
    if (auto data = item.data_for_type(type)) return data;
  }
  return std::nullopt;
}

std::int64_t Pasteboard::clear_contents() {
  requests_.add({PasteboardRequest::Kind::Clear, {}, {}});
  std::lock_guard lock(mutex_);
  items_.clear();
  return ++change_count_;
}

bool Pasteboard::write_objects(std::vector<PasteboardItem> items) {
  std::lock_guard lock(mutex_);
  const bool accepted = !refuse_writes_;
  requests_.add({PasteboardRequest::Kind::Write, {}, items, accepted});
  if (!accepted) return false;
  for (auto& item : items) items_.push_back(std::move(item));
  return true;
}

std::int64_t Pasteboard::copy_from_other_application(std::vector<PasteboardItem> items) {
  std::lock_guard lock(mutex_);
  items_ = std::move(items);
  return ++change_count_;
}

void Pasteboard::set_change_count(std::int64_t count) {
  std::lock_guard lock(mutex_);
  change_count_ = count;
}

void Pasteboard::refuse_writes(bool refuse) {
  std::lock_guard lock(mutex_);
  refuse_writes_ = refuse;
}

void Pasteboard::answer_without_items(bool no_items) {
  std::lock_guard lock(mutex_);
  answer_without_items_ = no_items;
}

std::vector<PasteboardItem> Pasteboard::contents() const {
  std::lock_guard lock(mutex_);
  return items_;
}

std::int64_t Pasteboard::current_change_count() const {
  std::lock_guard lock(mutex_);
  return change_count_;
}

std::uint64_t Pasteboard::change_count_reads() const {
  std::lock_guard lock(mutex_);
  return change_count_reads_;
}

}  // namespace vantorel::platform::headless
