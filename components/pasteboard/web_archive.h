#pragma once

// The main resource of a web archive ("com.apple.webarchive"), the form in which browsers put a
// copied selection with its page on the pasteboard. Pure functions; thread-safe.

#include <optional>
#include <string>

#include "components/base/bytes.h"

namespace vantorel::pasteboard::clipboard_sys {

// The address (WebResourceURL) of the archive's main resource. The archive is a property list,
// binary or XML, whose top dictionary holds "WebMainResource": a dictionary with the five keys
// WebResourceData (data), WebResourceFrameName, WebResourceMIMEType,
// WebResourceTextEncodingName and WebResourceURL (strings). nullopt when the bytes are not such
// a property list or any of these is missing or of another type. Any program can write the
// pasteboard, so a list is also refused, before it is parsed, when it nests containers deeper
// than an archive does, when its shared objects would expand far beyond its own size, or when
// a text in it holds NUL.
std::optional<std::string> web_archive_source_url(base::ByteView archive);

}  // namespace vantorel::pasteboard::clipboard_sys
