// A recorded page from a saved-report file: loading, dumping and playing it onto an image
// must end with the page drawn or EInvalidGraphic, never a crash, hang or huge allocation.
#include <QGuiApplication>
#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <vector>

#include "platform/graphics/Metafile.h"
#include "platform/graphics/MetafilePlayer.h"
#include "platform/graphics/PainterDevice.h"
#include "platform/rtl/Exceptions.h"

// Text needs fonts, and fonts need a Qt application (offscreen).
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static QGuiApplication app(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    TMetafile mf;
    mf.SetBytes(std::vector<std::uint8_t>(data, data + size));
    DumpMetafile(mf);
    TImageDevice device(64, 64, 96);
    PlayMetafile(mf, device, Rect(0, 0, 64, 64));
  } catch (const Exception&) {
  }
  return 0;
}
