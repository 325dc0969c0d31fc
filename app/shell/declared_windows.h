#pragma once

// The application's declared windows: created hidden at start-up, they exist for the life of
// the process and are looked up by label.

#include <vector>

#include "components/platform/windows.h"

namespace vantorel::app::shell {

std::vector<platform::WindowConfig> declared_windows();

}  // namespace vantorel::app::shell
