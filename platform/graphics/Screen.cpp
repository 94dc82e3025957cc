/*
 * Answers the screen's resolution and colour depth from two process-wide atomics, each filled by
 * the first request and kept from then on. The setters write the same atomics, so a value set
 * beforehand keeps the environment and the screen from being asked. A first request made before
 * the application object exists stores the default unless the environment names a value.
 */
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
// The value, read at the first call (0 marks it unread).
int ReadOnce(std::atomic<int>& value, int (*read)()) {
  int v = value.load();
  if (v == 0) {
    v = read();
    value.store(v);
  }
  return v;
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

int ScreenPixelsPerInch() { return ReadOnce(Dpi(), ReadDpi); }

void SetScreenPixelsPerInch(int dpi) { Dpi().store(dpi > 0 ? dpi : 96); }

namespace {
std::atomic<int>& Depth() {
  static std::atomic<int> depth{0};
  return depth;
}
int ReadDepth() {
  if (const char* env = std::getenv("VX_SCREEN_DEPTH")) {
    int v = std::atoi(env);
    if (v > 0) return v;
  }
  if (qGuiApp)
    if (QScreen* s = QGuiApplication::primaryScreen())
      if (s->depth() > 0) return s->depth();
  return 24;
}
}  // namespace

int ScreenColorDepth() { return ReadOnce(Depth(), ReadDepth); }

void SetScreenColorDepth(int bits) { Depth().store(bits > 0 ? bits : 24); }

int ScreenNumColors() {
  const int bits = ScreenColorDepth();
  // A depth of 8 gives 1 << 8 = 256 colours; 24 gives -1.
  return bits <= 8 ? 1 << bits : -1;
}
