// A picture's "Data" as a window definition or a database blob carries it (a class name,
// then a bitmap, an enhanced or a placeable Windows metafile, a PNG, a JPEG or an icon):
// reading it must end with a picture or an EInvalidGraphic, and drawing what was read onto
// an image must end, never a crash, a hang or a huge allocation. The same bytes are also read
// as a picture file and as a blob field (which may begin with the graphic field's header).
#include <QGuiApplication>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/graphics/Canvas.h"
#include "platform/graphics/PainterDevice.h"
#include "platform/graphics/Picture.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"

// Metafiles draw text, and text needs a Qt application (offscreen).
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static QGuiApplication app(*argc, *argv);
  return 0;
}

namespace {

void DrawOnImage(const TPicture& picture) {
  if (picture.Empty()) return;
  TImageDevice device(64, 64, 96);
  TCanvas canvas(&device);
  canvas.StretchDraw(Rect(0, 0, 64, 64), *picture.Graphic());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    TPicture picture;
    picture.SetData(std::vector<std::uint8_t>(data, data + size));
    DrawOnImage(picture);
    TPicture copy(picture);
    copy.SetData(picture.Data());  // what the writer writes, the reader reads
  } catch (const Exception&) {
  }
  try {
    TMemoryStream s;
    s.WriteBuffer(data, static_cast<std::int64_t>(size));
    s.SetPosition(0);
    TPicture file;
    file.LoadFromStream(s);
    DrawOnImage(file);
  } catch (const Exception&) {
  }
  try {
    TPicture blob;
    blob.LoadFromBlob(std::string(reinterpret_cast<const char*>(data), size));
    DrawOnImage(blob);
  } catch (const Exception&) {
  }
  return 0;
}
