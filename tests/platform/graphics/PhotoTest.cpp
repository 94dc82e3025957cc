// Photographs as cameras and scanners make them: megapixels of JPEG, drawn far smaller than
// their pixels on a report's page.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <string>

#include "platform/graphics/Bitmap.h"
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

}  // namespace
