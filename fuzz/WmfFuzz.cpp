// A placeable Windows metafile from a stored picture: loading must end with a metafile or an
// EInvalidGraphic, and playing what it plays into onto an image must end, never a crash, a hang
// or a huge allocation. What loads streams back as the bytes it was read from; the player
// also takes the bytes whole, without the reader's framing in front of it.
#include <QGuiApplication>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/graphics/Metafile.h"
#include "platform/graphics/MetafilePlayer.h"
#include "platform/graphics/PainterDevice.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"

// Text needs fonts, and fonts need a Qt application (offscreen).
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static QGuiApplication app(*argc, *argv);
  return 0;
}

namespace {

void Draw(const TMetafile& mf) {
  DumpMetafile(mf);
  TImageDevice device(64, 64, 96);
  PlayMetafile(mf, device, Rect(0, 0, 64, 64));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    TStringStream s(std::string(reinterpret_cast<const char*>(data), size));
    TMetafile mf;
    mf.LoadFromStream(s);
    Draw(mf);
    TMemoryStream back;
    mf.SaveToStream(back);
    const auto n = static_cast<std::size_t>(back.Size());
    if (n > size || std::memcmp(back.Bytes().data(), data, n) != 0) std::abort();
  } catch (const Exception&) {
  }
  try {
    TMetafile whole;
    whole.SetWindowsBytes(std::vector<std::uint8_t>(data, data + size));
    Draw(whole);
  } catch (const Exception&) {
  }
  return 0;
}
