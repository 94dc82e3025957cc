// Rich text from a field or a file: reading it (as rich text whatever it begins with, and
// through a rich edit's lines), measuring it and rendering it page after page into a 64 x
// 64 image must end without a crash, a hang or an unbounded allocation, and every page
// must move on from where the last one ended.
#include <QGuiApplication>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/graphics/PainterDevice.h"
#include "platform/richtext/RichEdit.h"
#include "platform/richtext/RtfReader.h"

// Text needs fonts, and fonts need a Qt application (offscreen).
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static QGuiApplication app(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  TCustomRichEdit edit(nullptr);
  edit.SetDocument(ReadRtf(input, TRichCharFormat{}));
  edit.Lines().SetText(input);
  if (!IsRichText(input)) edit.SetDocument(ReadRtf(input, TRichCharFormat{}));

  TImageDevice device(64, 64, 96);
  TCanvas canvas(&device);
  TFormatRange range;
  range.Canvas = &canvas;
  range.Rect = Rect(15, 15, 64 * 15, 64 * 15);
  range.PageRect = Rect(0, 0, 64 * 15, 64 * 15);
  range.PlaceFirstLine = true;
  const int length = edit.GetTextLen();
  for (int render = 0; render < 2; ++render) {
    range.First = 0;
    for (int page = 0; page <= length + 1; ++page) {
      const int next = edit.FormatRange(&range, render != 0);
      if (next == -1) break;
      // A page that places its first line always gets on: anything else would loop.
      if (next <= range.First || next > length) std::abort();
      range.First = next;
    }
  }
  edit.FormatRange(nullptr, false);
  return 0;
}
