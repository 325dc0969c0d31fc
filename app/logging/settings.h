#pragma once

// The two process-wide switches read from the environment, each once, on first use:
// VANTOREL_LOG, the log level (off, error, warn, info, debug or trace, in any letter case, white
// space around ignored; anything else, the empty value, text that is not UTF-8 or no variable at
// all gives info), and VANTOREL_NO_BLUR_DISMISS (true only for "1", "true" or "TRUE", white space
// around ignored). Also the log filter: a record is written when its level is at or below the
// log level and its target begins with one of the admitted prefixes. Thread-safe.

#include <optional>
#include <span>
#include <string_view>

#include "components/base/log/log.h"

namespace vantorel::app::logging {

base::log::Level parse_log_level(std::optional<std::string_view> value);
bool parse_no_blur_dismiss(std::optional<std::string_view> value);

// The values for this process, computed from the environment by the first caller; concurrent
// first callers wait for that one computation and see the same value.
base::log::Level log_level();
bool no_blur_dismiss();

// The admitted target prefixes, in the order they are tested; compared byte for byte.
std::span<const std::string_view> admitted_target_prefixes();

// The level test first (so with the level off nothing at all is written), then the prefixes.
bool log_filter(base::log::Level record_level, std::string_view target, base::log::Level level);

}  // namespace vantorel::app::logging
