// A picture assigned from a blob field: the graphic field's header, the kinds told by their
// first bytes, empty blobs, and bytes of no picture.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <cstdint>
#include <string>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Dib.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/MetafileCanvas.h"
#include "platform/graphics/Picture.h"
#include "platform/rtl/Streams.h"

namespace {

// The bytes are copied out before the stream goes; building the string from a range keeps the zero
// bytes inside a picture.
std::string Saved(const TGraphic& g) {
  TMemoryStream s;
  g.SaveToStream(s);
  return std::string(s.Bytes().begin(), s.Bytes().end());
}

// A picture 5 pixels wide. The three kinds have widths 3, 5 and 7, so the width check also tells
// them apart.
std::string Jpeg() {
  QImage image(5, 3, QImage::Format_RGB32);
  image.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG");
  return bytes.toStdString();
}

std::string Emf() {
  TMetafile mf;
  mf.SetWidth(7);
  mf.SetHeight(4);
  TMetafileCanvas c(mf, 96);
  c.Rectangle(0, 0, 7, 4);
  c.Close();
  return Saved(mf);
}

// Puts n after four fixed bytes, lowest byte first: 300 (0x12C) gives 0x2C, 1, 0, 0.
std::string Header(std::uint32_t n) {
  return {1, 0, 0, 1, char(n & 0xFF), char((n >> 8) & 0xFF), char((n >> 16) & 0xFF), char(n >> 24)};
}

enum class Kind { EmptyBitmap, Bitmap, Jpeg, Metafile, Invalid };

TEST(PictureBlob, KindsHeadersAndEmptyBlobs) {
  const std::string bmp = Saved(TBitmap(3, 2));
  const std::string jpeg = Jpeg(), emf = Emf();
  // An Invalid row's width is not compared, as no picture comes of it.
  struct Row {
    const char* name;
    std::string bytes;
    Kind kind;
    int width;
  };
  // The seven-byte row gives its length explicitly: taken as a plain C string it would end at its
  // first zero and hold one byte.
  const Row rows[] = {
      {"Empty", "", Kind::EmptyBitmap, 0},
      {"HeaderWithNothingAfterIt", Header(0), Kind::EmptyBitmap, 0},
      {"Bitmap", bmp, Kind::Bitmap, 3},
      {"BitmapAfterTheHeader", Header(std::uint32_t(bmp.size())) + bmp, Kind::Bitmap, 3},
      // A length that does not match leaves the header as data: no picture.
      {"HeaderOfAnotherLength", Header(std::uint32_t(bmp.size() + 1)) + bmp, Kind::Invalid, 0},
      {"JpegAfterTheHeader", Header(std::uint32_t(jpeg.size())) + jpeg, Kind::Jpeg, 5},
      {"Metafile", emf, Kind::Metafile, 7},
      {"ShorterThanAHeader", std::string("\1\0\0\1\0\0\0", 7), Kind::Invalid, 0},
      {"TruncatedBitmap", bmp.substr(0, 20), Kind::Invalid, 0},
      {"NoPicture", "GIF89a and so on", Kind::Invalid, 0},
  };
  for (const Row& r : rows) {
    // A fresh picture for each row, so that a null graphic after an error cannot depend on an
    // earlier row.
    TPicture picture;
    try {
      picture.LoadFromBlob(r.bytes);
      // Reached only when loading did not throw; an Invalid row fails here and ends the whole
      // test.
      ASSERT_NE(r.kind, Kind::Invalid) << r.name << ": no error";
    } catch (const EInvalidGraphic& e) {
      // A row that should have loaded also lands here: it fails with the message, and the loop
      // goes on to the next row.
      EXPECT_EQ(r.kind, Kind::Invalid) << r.name << ": " << e.Message();
      EXPECT_EQ(e.Message(), kInvalidBitmap) << r.name;
      EXPECT_EQ(picture.Graphic(), nullptr) << r.name;
      continue;
    }
    const TGraphic* g = picture.Graphic();
    ASSERT_NE(g, nullptr) << r.name;
    switch (r.kind) {
      // An empty blob is expected to leave a bitmap object without content, not a null graphic.
      case Kind::EmptyBitmap:
        EXPECT_NE(picture.Bitmap(), nullptr) << r.name;
        EXPECT_TRUE(picture.Empty()) << r.name;
        break;
      case Kind::Bitmap: EXPECT_NE(picture.Bitmap(), nullptr) << r.name; break;
      case Kind::Jpeg: EXPECT_NE(dynamic_cast<const TCompressedImage*>(g), nullptr) << r.name; break;
      case Kind::Metafile: EXPECT_NE(dynamic_cast<const TMetafile*>(g), nullptr) << r.name; break;
      // Not reached: such a row has left through the assertion or the catch above.
      case Kind::Invalid: break;
    }
    EXPECT_EQ(picture.Width(), r.width) << r.name;
  }
}

}  // namespace
