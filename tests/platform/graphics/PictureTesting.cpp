/*
 * Draws a graphic into a metafile, then plays that onto an image, so checks on the pixels cover
 * both recording and playback.
 */
#include "tests/platform/graphics/PictureTesting.h"

#include "platform/graphics/Metafile.h"
#include "platform/graphics/MetafileCanvas.h"
#include "platform/graphics/MetafilePlayer.h"
#include "platform/graphics/PainterDevice.h"

namespace graphics_test {

QImage RecordedAndPlayed(const TGraphic& graphic, int width, int height) {
  TMetafile page;
  page.SetWidth(width);
  page.SetHeight(height);
  {
    // The inner block destroys the canvas before the page is played, so no recording is still open
    // on it.
    TMetafileCanvas canvas(page, 96);
    canvas.StretchDraw(Rect(0, 0, width, height), graphic);
  }
  TImageDevice device(width, height, 96);
  PlayMetafile(page, device, Rect(0, 0, width, height));
  return device.TakeImage();
}

}  // namespace graphics_test
