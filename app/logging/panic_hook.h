#pragma once

// The panic hook: when the process is about to end from an uncaught failure (an exception that
// nothing caught, or a direct terminate), one error record with the target "Vantorel::panic" and
// the message "thread '<name>' <what happened>" is written and flushed, and then the previously
// installed handler runs (it reports on standard error and ends the process). With the facade's
// maximum level at Off the record is skipped. Install once, before anything else can fail.

#include <string>
#include <string_view>

namespace vantorel::app::logging {

void install_panic_hook();

// Writes the panic record for `description` from the calling thread (the hook's first part).
void report_panic(std::string_view description);

// The calling thread's name for the record: the name it was given; "main" for the main thread
// without one; "<unnamed>" for any other thread without one.
std::string current_thread_name();

}  // namespace vantorel::app::logging
