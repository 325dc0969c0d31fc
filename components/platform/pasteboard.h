#pragma once

// The general pasteboard in the platform's own terms: an ordered list of items, each holding
// typed representations (type identifiers such as "public.utf8-plain-text" with their bytes),
// and a change count that moves on every time the contents are replaced.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "components/base/bytes.h"

namespace vantorel::platform {

// One typed representation of a pasteboard item.
struct Representation {
  std::string type;
  base::Bytes data;
  // The type is declared but the pasteboard delivers no data for it (its owner promised the
  // data through a provider that does not deliver).
  bool unavailable = false;
  friend bool operator==(const Representation&, const Representation&) = default;
};

// One pasteboard item: its representations in the order their types were declared. A value;
// not thread-safe (copy it to share).
class PasteboardItem {
 public:
  PasteboardItem() = default;
  explicit PasteboardItem(std::vector<Representation> representations);

  // The declared type identifiers, in order.
  std::vector<std::string> types() const;
  // The bytes of `type`; nullopt when the item has no such representation.
  std::optional<base::Bytes> data_for_type(std::string_view type) const;

  // Offers bytes for a type. A type already present keeps its place and takes the new bytes.
  // Returns false (and changes nothing) for an empty type identifier.
  bool set_data(std::string type, base::Bytes data);
  // Offers a text for a type; the pasteboard keeps it as its UTF-8 bytes.
  bool set_string(std::string type, std::string_view text);
  // Declares a type whose data will not be delivered: it is listed by types(), and
  // data_for_type() answers nullopt for it. Returns false for an empty type identifier.
  bool declare_without_data(std::string type);

  const std::vector<Representation>& representations() const { return representations_; }
  bool empty() const { return representations_.empty(); }

  friend bool operator==(const PasteboardItem&, const PasteboardItem&) = default;

 private:
  std::vector<Representation> representations_;
};

// The system's general pasteboard. Implementations are thread-safe: every call may come from
// any thread, and each call sees the contents at one moment.
class Pasteboard {
 public:
  virtual ~Pasteboard() = default;

  // The change count as the platform reports it (a signed number; values below 1 occur).
  virtual std::int64_t change_count() = 0;
  // The items, in pasteboard order; nullopt when the platform answers with no list at all.
  virtual std::optional<std::vector<PasteboardItem>> items() = 0;
  // Every type identifier declared by the items, each once, in order of first appearance.
  virtual std::vector<std::string> types() = 0;
  // The bytes of `type` from the first item that declares it.
  virtual std::optional<base::Bytes> data_for_type(std::string_view type) = 0;
  // Empties the pasteboard and returns the new change count.
  virtual std::int64_t clear_contents() = 0;
  // Appends `items` after the current contents (writers clear first). False when refused.
  virtual bool write_objects(std::vector<PasteboardItem> items) = 0;
};

}  // namespace vantorel::platform
