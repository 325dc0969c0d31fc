#pragma once

// The JSON form of clip and doc timeline items, as the front end receives them and hands them
// back: an object with "summary", "previews", "created_at", "updated_at" and "pinned_at", written
// compactly in that order ("pinned_at" null when the item is not pinned). Readers take the keys in
// any order, skip unknown keys, refuse a key given twice, take a missing "pinned_at" as not pinned
// and fail on any other missing key; they also take the five values as an array of exactly five
// elements in that order. Template items and the timeline union have no JSON form here.
// Stateless; thread-safe.

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "components/base/json/deserialize.h"
#include "components/kit/clip_summary/clip_summary_json.h"
#include "components/kit/file/doc/clip_doc_json.h"
#include "components/kit/history/history_item.h"
#include "components/kit/preview/clip_preview_json.h"

namespace vantorel::kit::history {

void write_json(std::string& out, const ClipHistoryItem& item);
void write_json(std::string& out, const ClipDocHistoryItem& item);

template <class T>
std::string to_json(const T& item) {
  std::string out;
  write_json(out, item);
  return out;
}

namespace json {

namespace bj = base::json;

// A signed 64-bit integer (a time in milliseconds).
inline const auto& millis_form() {
  static const auto v = bj::codec(
      [](auto& d) -> bj::Result<std::int64_t> {
        auto value = d.read_buffered();
        if (!value) return std::unexpected(std::move(value.error()));
        if (value->kind() == bj::Value::Kind::kSigned) return value->as_signed();
        if (value->kind() == bj::Value::Kind::kUnsigned) {
          if (value->as_unsigned() >
              static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return std::unexpected(
                bj::invalid_value(bj::Unexpected::of_unsigned(value->as_unsigned()), "i64"));
          }
          return static_cast<std::int64_t>(value->as_unsigned());
        }
        return std::unexpected(bj::invalid_type(value->unexpected(), "i64"));
      },
      [](std::string& out, std::int64_t ms) { bj::write_signed(out, ms); });
  return v;
}

inline const auto& clip_item_visitor() {
  using T = ClipHistoryItem;
  static const auto v = bj::record<T>(
      "ClipHistoryItem",
      bj::field("summary", &T::summary, bj::ref(clip_summary::json::summary_visitor())),
      bj::field("previews", &T::previews, bj::ref(preview::json::previews_form())),
      bj::field("created_at", &T::created_at, bj::ref(millis_form())),
      bj::field("updated_at", &T::updated_at, bj::ref(millis_form())),
      bj::field("pinned_at", &T::pinned_at, bj::optional(bj::ref(millis_form())),
                bj::Presence::kOptional));
  return v;
}

inline const auto& doc_item_visitor() {
  using T = ClipDocHistoryItem;
  static const auto v = bj::record<T>(
      "ClipDocHistoryItem",
      bj::field("summary", &T::summary, bj::ref(file::doc::json::doc_summary_visitor())),
      bj::field("previews", &T::previews, bj::ref(preview::json::previews_form())),
      bj::field("created_at", &T::created_at, bj::ref(millis_form())),
      bj::field("updated_at", &T::updated_at, bj::ref(millis_form())),
      bj::field("pinned_at", &T::pinned_at, bj::optional(bj::ref(millis_form())),
                bj::Presence::kOptional));
  return v;
}

template <class D>
bj::Result<ClipHistoryItem> read_clip_item(D& d) {
  return d.read_struct(clip_item_visitor());
}

template <class D>
bj::Result<ClipDocHistoryItem> read_doc_item(D& d) {
  return d.read_struct(doc_item_visitor());
}

}  // namespace json

// One item in JSON text; only white space may follow it. Errors: the JSON reader's (syntax,
// "missing field", "duplicate field", wrong types, an array of another length).
base::json::Result<ClipHistoryItem> clip_history_item_from_text(std::string_view text);
base::json::Result<ClipDocHistoryItem> doc_history_item_from_text(std::string_view text);

}  // namespace vantorel::kit::history
