/*
 * Paints small test pictures with Qt or a metafile canvas and turns pictures into file bytes held
 * in memory. The byte makers return a std::string, which can go into a blob as it is or behind a
 * graphic field header. The Windows metafile is put together word by word, and its checksum is
 * filled in last. The colour checks judge single pixels.
 */
#include "tests/engine/PictureTesting.h"

#include <QBuffer>
#include <QPainter>
#include <cstdint>

#include "platform/graphics/MetafileCanvas.h"
#include "platform/rtl/Streams.h"

namespace engine_test {

QImage RedBlueImage(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  QPainter p(&image);
  // Integer division leaves an odd column to the right half: at width 5, red takes columns 0 and 1
  // and blue takes 2 to 4.
  p.fillRect(0, 0, width / 2, height, Qt::red);
  p.fillRect(width / 2, 0, width - width / 2, height, Qt::blue);
  return image;
}

TBitmap RedBlueBitmap(int width, int height) { return TBitmap(RedBlueImage(width, height)); }

TBitmap MonochromeBitmap(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.fillRect(0, 0, width / 2, height, Qt::black);
  // Painting ends before the bitmap is made from the image, so no painter is still at work on it.
  p.end();
  return TBitmap(image, TPixelFormat::pf1bit);
}

TMetafile GreenMetafile(int width, int height) {
  TMetafile mf;
  mf.SetWidth(width);
  mf.SetHeight(height);
  TMetafileCanvas c(mf, 96);
  c.Brush().SetColor(clLime);
  c.FillRect(Rect(0, 0, width, height));
  c.Close();
  return mf;
}

std::string BmpBytes(const TBitmap& bitmap) {
  TMemoryStream s;
  bitmap.SaveToStream(s);
  return std::string(s.Bytes().begin(), s.Bytes().end());
}

std::string GreenIconBytes() {
  QImage image(16, 16, QImage::Format_ARGB32);
  image.fill(Qt::green);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "ICO");
  return bytes.toStdString();
}

std::string GreenWindowsMetafileBytes() {
  // Placeable header (key, box 0,0,1440,1440, 1440 units an inch, checksum), the metafile
  // header, a green brush selected, a fill of the whole box with it, and the end of file:
  // 16-bit words, little-endian.
  const std::uint16_t words[] = {
      0xCDD7, 0x9AC6, 0, 0, 0, 1440, 1440, 1440, 0, 0, 0,
      1, 9, 0x0300, 0, 0, 1, 0, 0, 0,
      7, 0, 0x02FC, 0, 0xFF00, 0x0000, 0,   // a solid green brush, object 0
      4, 0, 0x012D, 0,                      // selected
      9, 0, 0x061D, 0x0021, 0x00F0, 1440, 1440, 0, 0,  // a pattern fill of the whole box
      3, 0, 0,                              // the end of file
  };
  std::string out;
  for (std::uint16_t w : words) {
    out += char(w & 0xFF);
    out += char(w >> 8);
  }
  // The checksum is the XOR of the ten header words before it: here 0xCDD7 ^ 0x9AC6 = 0x5711, and
  // the three 1440s (0x05A0) turn that into 0x52B1. It is word 10, so it goes to bytes 20 and 21,
  // low byte first: B1, 52. Changing the box or the units changes it too.
  std::uint16_t sum = 0;
  for (int i = 0; i < 10; ++i) sum ^= words[i];
  out[20] = char(sum & 0xFF);
  out[21] = char(sum >> 8);
  return out;
}

std::string PngBytes(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

std::string WithGraphicFieldHeader(const std::string& bytes) {
  // The length fills header bytes 4 to 7, lowest byte first: 300 bytes give 2C 01 00 00.
  const auto n = static_cast<std::uint32_t>(bytes.size());
  std::string header = {1, 0, 0, 1, char(n & 0xFF), char((n >> 8) & 0xFF), char((n >> 16) & 0xFF), char(n >> 24)};
  return header + bytes;
}

// All three channels must agree, so white fails every one of these checks although each of its
// channels is above 200.
bool IsRed(QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; }
bool IsBlue(QRgb c) { return qBlue(c) > 200 && qRed(c) < 60 && qGreen(c) < 60; }
bool IsGreen(QRgb c) { return qGreen(c) > 200 && qRed(c) < 60 && qBlue(c) < 60; }

}  // namespace engine_test
