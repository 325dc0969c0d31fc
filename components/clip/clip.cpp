#include "components/clip/clip.h"

#include "components/base/text/ascii.h"
#include "components/clip/similarity.h"

namespace vantorel::clip {

namespace {

const UtType* find_type(const UtTypeTable& table, std::string_view id) {
  return find_ut_type(table, id);
}

// Whether the descriptor's type conforms to the table's type `target`.
bool conforms_to(const UtTypeTable& table, const UtType& type, std::string_view target) {
  const UtType* goal = find_type(table, target);
  return goal != nullptr && ut_type_conforms(table, type, *goal);
}

}  // namespace

const UtType* ClipDescriptor::as_ut_type(const UtTypeTable& table) const {
  if (const UtType* t = find_type(table, type)) return t;
  const std::string lower = base::text::ascii_lowercase(type);
  if (lower == type) return nullptr;
  return find_type(table, lower);
}

bool ClipDescriptor::is_conforms_to_text(const UtTypeTable& table) const {
  const UtType* t = as_ut_type(table);
  return t != nullptr && conforms_to(table, *t, "public.text");
}

bool ClipDescriptor::is_conforms_to_video(const UtTypeTable& table) const {
  const UtType* t = as_ut_type(table);
  return t != nullptr &&
         (conforms_to(table, *t, "public.video") || conforms_to(table, *t, "public.movie"));
}

bool ClipDescriptor::is_url(const UtTypeTable& table) const {
  const UtType* t = as_ut_type(table);
  return t != nullptr && t->identifier == "public.url";
}

ClipContent ClipContent::from_single_item(ClipItem item, EpochMillis change_time) {
  ClipContent content;
  content.items.push_back(std::move(item));
  content.change_time = change_time;
  content.change_count = 1;
  return content;
}

namespace {

ClipContent from_text_of_type(std::string_view text, std::string type, EpochMillis time) {
  ClipItem item;
  item.entries.push_back(ClipEntry{ClipData{
      ClipDescriptor(std::move(type)), ClipDataStorage::from_bytes(ClipBytes::from_text(text))}});
  return ClipContent::from_single_item(std::move(item), time);
}

}  // namespace

ClipContent ClipContent::from_plain_text(std::string_view text, EpochMillis change_time) {
  return from_text_of_type(text, "public.utf8-plain-text", change_time);
}

ClipContent ClipContent::from_html(std::string_view html, EpochMillis change_time) {
  return from_text_of_type(html, "public.html", change_time);
}

float ClipContent::similarity(const ClipContent& other) const {
  return clip::similarity(*this, other);
}

}  // namespace vantorel::clip
