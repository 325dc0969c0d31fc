#pragma once

// The JSON form of a clip summary: the bytes of a bundle's "info.clipsummary", also the form in
// which the front end hands a summary back. Written compactly with members in declared order
// ("source_language" left out when absent, a file's "name" null when absent); read from text,
// parsed values and buffered values with members in any order, unknown members skipped,
// repeated ones refused, and every record also accepted as an array of its members.
// Stateless; thread-safe.

#include <string>
#include <string_view>

#include "components/base/json/deserialize.h"
#include "components/clip/json/readers.h"
#include "components/kit/clip_summary/clip_summary.h"

namespace vantorel::kit::clip_summary {

void write_json(std::string& out, const ClipEntrySummary& entry);
void write_json(std::string& out, const ClipItemSummary& item);
void write_json(std::string& out, const ClipSummary& summary);

template <class T>
std::string to_json(const T& value) {
  std::string out;
  write_json(out, value);
  return out;
}

namespace json {

namespace bj = base::json;

inline const auto& data_summary_visitor() {
  static const auto v = bj::record<ClipDataSummary>(
      "ClipDataSummary", bj::field("id", &ClipDataSummary::id, bj::read_string),
      bj::field("descriptor", &ClipDataSummary::descriptor,
                bj::ref(clip::json::descriptor_visitor())),
      bj::field("size", &ClipDataSummary::size, bj::read_u64));
  return v;
}

inline const auto& file_summary_visitor() {
  static const auto v = bj::record<ClipFileSummary>(
      "ClipFileSummary", bj::field("id", &ClipFileSummary::id, bj::read_string),
      bj::field("descriptor", &ClipFileSummary::descriptor,
                bj::ref(clip::json::descriptor_visitor())),
      bj::field("size", &ClipFileSummary::size, bj::read_u64),
      bj::field("name", &ClipFileSummary::name, bj::optional(bj::read_string),
                bj::Presence::kOptional));
  return v;
}

inline const auto& data_entry_visitor() {
  static const auto v = bj::struct_variant<ClipEntrySummary::Data>(
      "ClipEntrySummary::Data",
      bj::field("inner", &ClipEntrySummary::Data::inner, bj::ref(data_summary_visitor())));
  return v;
}

inline const auto& file_entry_visitor() {
  static const auto v = bj::struct_variant<ClipEntrySummary::File>(
      "ClipEntrySummary::File",
      bj::field("inner", &ClipEntrySummary::File::inner, bj::ref(file_summary_visitor())));
  return v;
}

inline constexpr std::string_view kEntryKinds[] = {"Data", "data", "File", "file"};

template <class D>
bj::Result<ClipEntrySummary> read_entry_summary(D& d) {
  return d.read_enum([](auto& access) -> bj::Result<ClipEntrySummary> {
    auto index = access.variant(kEntryKinds);
    if (!index) return std::unexpected(std::move(index.error()));
    if (*index < 2) {
      auto body = access.struct_variant(data_entry_visitor());
      if (!body) return std::unexpected(std::move(body.error()));
      return ClipEntrySummary{std::move(*body)};
    }
    auto body = access.struct_variant(file_entry_visitor());
    if (!body) return std::unexpected(std::move(body.error()));
    return ClipEntrySummary{std::move(*body)};
  });
}

inline const auto& item_summary_visitor() {
  static const auto v = bj::record<ClipItemSummary>(
      "ClipItemSummary",
      bj::field("entries", &ClipItemSummary::entries,
                bj::vec(bj::codec(
                    [](auto& d) { return read_entry_summary(d); },
                    [](std::string& out, const ClipEntrySummary& e) { write_json(out, e); }))));
  return v;
}

inline const auto& content_summary_visitor() {
  static const auto v = bj::record<ClipContentSummary>(
      "ClipContentSummary",
      bj::field("items", &ClipContentSummary::items, bj::vec(bj::ref(item_summary_visitor()))),
      bj::field("change_time", &ClipContentSummary::change_time, bj::read_u64),
      bj::field("change_count", &ClipContentSummary::change_count, bj::read_u64),
      bj::field("source_language", &ClipContentSummary::source_language,
                bj::optional(bj::read_string), bj::Presence::kOptionalTrailing));
  return v;
}

inline const auto& summary_visitor() {
  static const auto v = bj::record<ClipSummary>(
      "ClipSummary", bj::field("id", &ClipSummary::id, bj::read_string),
      bj::field("source", &ClipSummary::source, bj::ref(clip::json::source_visitor())),
      bj::field("content", &ClipSummary::content, bj::ref(content_summary_visitor())));
  return v;
}

template <class D>
bj::Result<ClipItemSummary> read_item_summary(D& d) {
  return d.read_struct(item_summary_visitor());
}

template <class D>
bj::Result<ClipSummary> read_summary(D& d) {
  return d.read_struct(summary_visitor());
}

}  // namespace json

// The summary in the bytes of a summary file: one JSON value, only white space after it.
// Errors: the JSON reader's (syntax, "missing field", "duplicate field", wrong types).
base::json::Result<ClipSummary> summary_from_text(std::string_view text);

}  // namespace vantorel::kit::clip_summary
