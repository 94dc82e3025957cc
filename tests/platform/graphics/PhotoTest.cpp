// Photographs as cameras and scanners make them: megapixels of JPEG, drawn far smaller than
// their pixels on a report's page.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <string>
#include <vector>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/MetafileCanvas.h"
#include "platform/graphics/MetafilePlayer.h"
#include "platform/graphics/PainterDevice.h"
#include "platform/graphics/Picture.h"
#include "tests/platform/graphics/PictureTesting.h"

namespace {

using graphics_test::RecordedAndPlayed;

// A JPEG of the given size, its left half red and its right half blue.
std::string RedBlueJpeg(int width, int height) {
  QImage image(width, height, QImage::Format_RGB888);
  {
    QPainter p(&image);
    p.fillRect(0, 0, width / 2, height, Qt::red);
    p.fillRect(width / 2, 0, width - width / 2, height, Qt::blue);
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG", 50);
  return bytes.toStdString();
}

bool IsRed(QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; }
bool IsBlue(QRgb c) { return qBlue(c) > 200 && qRed(c) < 60 && qGreen(c) < 60; }

// An A4 page scanned at 600 dpi in colour: 35 million pixels, beyond Qt's default
// allocation limit for its reader but well within the platform's bound on pixels.
TEST(Photo, AnA4PageScannedAt600DpiInColourLoadsAndPrints) {
  TPicture picture;
  picture.LoadFromBlob(RedBlueJpeg(4960, 7016));
  ASSERT_NE(dynamic_cast<const TCompressedImage*>(picture.Graphic()), nullptr);
  EXPECT_EQ(picture.Width(), 4960);
  EXPECT_EQ(picture.Height(), 7016);
  const QImage page = RecordedAndPlayed(*picture.Graphic(), 794, 1123);
  EXPECT_TRUE(IsRed(page.pixel(100, 500)));
  EXPECT_TRUE(IsBlue(page.pixel(700, 500)));
}

// Each photograph is recorded with at most the pixels of the rectangle it is drawn into on
// the page's device, each axis on its own; one drawn at its own size or larger keeps its
// pixels.
TEST(Photo, IsRecordedWithNoMorePixelsThanItsDestinationHas) {
  TPicture jpeg;
  jpeg.LoadFromBlob(RedBlueJpeg(1200, 800));
  TBitmap bitmap;
  bitmap.SetImage(dynamic_cast<const TCompressedImage&>(*jpeg.Graphic()).Image());
  struct Row {
    const char* name;
    const TGraphic& graphic;
    int width, height;  // of the destination, on a page of that size
    const char* record;
  };
  const Row rows[] = {
      {"JpegDrawnSmall", *jpeg.Graphic(), 120, 80, "STRETCHDIBITS dest=0,0,120,80 src=0,0,120,80 info=40 bits=28800"},
      {"BitmapDrawnSmall", bitmap, 120, 80, "STRETCHDIBITS dest=0,0,120,80 src=0,0,120,80 info=40 bits=28800"},
      {"NarrowerOnlyAcross", bitmap, 300, 1000, "STRETCHDIBITS dest=0,0,300,1000 src=0,0,300,800 info=40 bits=720000"},
      {"AtItsOwnSize", *jpeg.Graphic(), 1200, 800, "STRETCHDIBITS dest=0,0,1200,800 src=0,0,1200,800 info=40 bits=2880000"},
      {"Larger", bitmap, 1500, 1000, "STRETCHDIBITS dest=0,0,1500,1000 src=0,0,1200,800 info=40 bits=2880000"},
  };
  for (const Row& r : rows) {
    TMetafile page;
    page.SetWidth(r.width);
    page.SetHeight(r.height);
    {
      TMetafileCanvas canvas(page, 96);
      canvas.StretchDraw(Rect(0, 0, r.width, r.height), r.graphic);
    }
    std::vector<std::string> bitmaps;
    for (const std::string& record : DumpMetafile(page))
      if (record.rfind("STRETCHDIBITS", 0) == 0) bitmaps.push_back(record.substr(0, record.find(" rop=")));
    EXPECT_EQ(bitmaps, std::vector<std::string>{r.record}) << r.name;
    TImageDevice device(r.width, r.height, 96);
    PlayMetafile(page, device, Rect(0, 0, r.width, r.height));
    const QImage played = device.TakeImage();
    EXPECT_TRUE(IsRed(played.pixel(r.width / 4, r.height / 2))) << r.name;
    EXPECT_TRUE(IsBlue(played.pixel(3 * r.width / 4, r.height / 2))) << r.name;
  }
}

}  // namespace
