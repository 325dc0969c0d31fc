#include "app/shell/declared_windows.h"

namespace vantorel::app::shell {

namespace {

platform::WindowConfig hidden(const char* label, platform::LogicalSize size, bool decorations) {
  platform::WindowConfig c;
  c.label = label;
  c.title = "Vantorel";
  c.url = "index.html";
  c.size = size;
  c.visible = false;
  c.focus = false;
  c.decorations = decorations;
  return c;
}

}  // namespace

std::vector<platform::WindowConfig> declared_windows() {
  return {
      hidden("main", {800, 600}, true),
      // The quick-input windows float above other applications without decorations; the
      // floating window is shown at 340 x 340 logical points.
      hidden("quickInputFloatingWindow", {340, 340}, false),
      hidden("quickInputEdgePanel", {340, 600}, false),
      hidden("quickInputCode", {340, 160}, false),
  };
}

}  // namespace vantorel::app::shell
