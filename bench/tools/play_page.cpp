// play_page INFILE OUTFILE.png [DPI]: plays an enhanced metafile onto a white image at
// DPI (96 by default; the picture is taken as recorded at 96 dpi) and writes a PNG.
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>

#include "platform/graphics/Metafile.h"
#include "platform/graphics/MetafilePlayer.h"
#include "platform/graphics/PainterDevice.h"
#include "platform/rtl/Streams.h"

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: play_page INFILE OUTFILE.png [DPI]\n");
    return 2;
  }
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  int dpi = argc == 4 ? std::atoi(argv[3]) : 96;
  if (dpi < 10 || dpi > 2400) {
    std::fprintf(stderr, "play_page: DPI must lie between 10 and 2400\n");
    return 2;
  }
  try {
    TFileStream in(argv[1], fmOpenRead);
    TMetafile mf;
    mf.LoadFromStream(in);
    int w = static_cast<int>((long long)mf.Width() * dpi / 96);
    int h = static_cast<int>((long long)mf.Height() * dpi / 96);
    TImageDevice device(w, h, dpi);
    PlayMetafile(mf, device, Rect(0, 0, w, h));
    QImage img = device.TakeImage();
    if (!img.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
      std::fprintf(stderr, "play_page: cannot write %s\n", argv[2]);
      return 1;
    }
    std::printf("%s: %d x %d pixels at %d dpi\n", argv[2], w, h, dpi);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "play_page: %s\n", e.what());
    return 1;
  }
  return 0;
}
