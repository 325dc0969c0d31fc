#pragma once

// The URL value of a clip: the clip data that holds the link, the link as text, and whether it is
// an e-mail address rather than a web link. Previews embed it whole. A plain value.
//
// JSON: {"data": <the data's JSON>, "url": "...", "is_email": true|false}, written in that order.
// Read from that object (the three keys required, other keys ignored, a key given twice refused)
// or from an array of exactly the three values in that order. The data's own reader reads the
// "data" value, and its errors are the errors of the whole read.
//
// The clip data belongs to the clip model, a layer above this one, so the value is a template
// over it: users name ClipUrl<clip::ClipData> and hand over the clip model's JSON reader and
// writer of the data.

#include <string>
#include <utility>

#include "components/base/json/deserialize.h"
#include "components/base/json/writer.h"

namespace vantorel::foundation::types {

template <class Data>
struct ClipUrl {
  Data data;        // the clip data that holds the link's text
  std::string url;  // the link as text
  bool is_email = false;

  friend bool operator==(const ClipUrl&, const ClipUrl&) = default;
};

// Appends the compact JSON form of `value`; `write_data(out, data)` appends the data's.
template <class Data, class WriteData>
void serialize_clip_url(std::string& out, const ClipUrl<Data>& value, WriteData&& write_data) {
  out += "{\"data\":";
  write_data(out, value.data);
  out += ",\"url\":";
  base::json::write_string(out, value.url);
  out += value.is_email ? ",\"is_email\":true}" : ",\"is_email\":false}";
}

// Reads a ClipUrl with any of the base::json readers (text, document or buffered value);
// `read_data(reader)` reads the "data" value. Errors: those of the record rules ("missing field
// `url`", "duplicate field `url`", "invalid length 2, expected struct ClipUrl with 3 elements"),
// of the texts and the flag, and whatever `read_data` gives.
template <class Data, class D, class ReadData>
base::json::Result<ClipUrl<Data>> read_clip_url(D& d, ReadData read_data) {
  namespace bj = base::json;
  const auto visitor = bj::record<ClipUrl<Data>>(
      "ClipUrl", bj::field("data", &ClipUrl<Data>::data, std::move(read_data)),
      bj::field("url", &ClipUrl<Data>::url, bj::read_string),
      bj::field("is_email", &ClipUrl<Data>::is_email, bj::read_bool));
  return d.read_struct(visitor);
}

}  // namespace vantorel::foundation::types
