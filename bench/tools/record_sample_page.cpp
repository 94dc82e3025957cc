// record_sample_page OUTFILE: records the sample page (an A4 page at 96 dpi) through the
// metafile canvas and writes the enhanced metafile.
#include <QGuiApplication>
#include <cstdio>

#include "bench/tools/SamplePage.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/MetafileCanvas.h"
#include "platform/graphics/Screen.h"
#include "platform/rtl/Streams.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: record_sample_page OUTFILE\n");
    return 2;
  }
  // Qt reads this variable while the QGuiApplication is constructed, so the default has to be in
  // place first; a platform the caller has chosen is kept.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  SetScreenPixelsPerInch(96);
  try {
    TMetafile mf;
    mf.SetWidth(sample::kWidth);
    mf.SetHeight(sample::kHeight);
    {
      // The inner block ends the canvas's life before SaveToStream reads mf, so no recording is
      // still open when the bytes are written.
      TMetafileCanvas canvas(mf, 96);
      sample::DrawShowcase(canvas);
    }
    TFileStream out(argv[1], fmCreate);
    mf.SaveToStream(out);
    std::printf("%s: %zu bytes, %u records\n", argv[1], mf.Bytes().size(), mf.Header().Records);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "record_sample_page: %s\n", e.what());
    return 1;
  }
  return 0;
}
