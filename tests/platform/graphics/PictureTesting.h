#pragma once
// What the picture tests share: a graphic drawn as a report page draws it.
#include <QImage>

class TGraphic;

namespace graphics_test {

// The graphic stretched over a page of width x height pixels recorded at 96 dpi, played
// back onto an image of the same size.
QImage RecordedAndPlayed(const TGraphic& graphic, int width, int height);

}  // namespace graphics_test
