#include "Screen.h"

#include <QGuiApplication>
#include <QScreen>
#include <atomic>
#include <cstdlib>

namespace {
std::atomic<int>& Dpi() {
  static std::atomic<int> dpi{0};
  return dpi;
}
int ReadDpi() {
  if (const char* env = std::getenv("VX_SCREEN_DPI")) {
    int v = std::atoi(env);
    if (v > 0) return v;
  }
  if (qGuiApp)
    if (QScreen* s = QGuiApplication::primaryScreen()) {
      int v = static_cast<int>(s->logicalDotsPerInch() + 0.5);
      if (v > 0) return v;
    }
  return 96;
}
}  // namespace

int ScreenPixelsPerInch() {
  int v = Dpi().load();
  if (v == 0) {
    v = ReadDpi();
    Dpi().store(v);
  }
  return v;
}

void SetScreenPixelsPerInch(int dpi) { Dpi().store(dpi > 0 ? dpi : 96); }
