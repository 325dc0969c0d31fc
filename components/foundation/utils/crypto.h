#pragma once

// Random identifiers. Thread-safe.

#include <string>

namespace vantorel::foundation::utils {

// A new random UUID (version 4, RFC 4122 variant) in its lower-case hyphenated form of 36
// characters, e.g. "0f8fad5b-d9cb-469f-a165-70867728950e".
std::string generate_uuid_v4();

}  // namespace vantorel::foundation::utils
