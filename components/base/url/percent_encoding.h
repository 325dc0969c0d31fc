#pragma once

// Percent-encoding and -decoding of URL components. Pure functions; thread-safe.

#include <string>
#include <string_view>

namespace vantorel::base {

// The sets of bytes each URL component escapes. Every byte outside printable ASCII
// (below 0x20 or above 0x7E) belongs to every set; each set adds printable characters:
enum class EncodeSet {
  C0Control,       // nothing printable (opaque hosts and opaque paths)
  Fragment,        // space " < > `
  Query,           // space " # < >
  SpecialQuery,    // the query set and ' (queries of special URLs)
  Path,            // the query set and ? ^ ` { }
  Userinfo,        // the path set and / : ; = @ [ \ ] |
  Component,       // the userinfo set and $ % & + ,
  FormUrlencoded,  // the component set and ! ' ( ) ~
};

// True when `byte` is escaped in `set`.
bool in_encode_set(unsigned char byte, EncodeSet set);

// Appends `bytes` to `out`, writing each byte of `set` as "%XX" (upper-case hex). With
// `space_as_plus` a space becomes "+" instead (form encoding).
void percent_encode_append(std::string& out, std::string_view bytes, EncodeSet set,
                           bool space_as_plus = false);
std::string percent_encode(std::string_view bytes, EncodeSet set, bool space_as_plus = false);

// Turns each "%" followed by two hex digits into that byte; everything else, including a "%"
// without two hex digits after it, is kept as written. The result may not be valid UTF-8.
std::string percent_decode(std::string_view text);

}  // namespace vantorel::base
