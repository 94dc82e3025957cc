// A picture assigned from a blob field: the graphic field's header, the kinds told by their
// first bytes, empty blobs, and bytes of no picture.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Dib.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/MetafileCanvas.h"
#include "platform/graphics/Picture.h"
#include "platform/rtl/Streams.h"
#include "tests/platform/graphics/PictureTesting.h"

namespace {

// Returns every byte that SaveToStream wrote. It reads the stream's whole buffer, so the write
// position left at the end does not matter.
std::string Saved(const TGraphic& g) {
  TMemoryStream s;
  g.SaveToStream(s);
  return std::string(s.Bytes().begin(), s.Bytes().end());
}

// Encodes a 5 by 3 image in memory. The widths 3, 5 and 7 of the bitmap, JPEG and metafile differ,
// so a row's width check also tells which sample was loaded.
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
  // The canvas is still in scope when Saved reads mf, so the recording is ended here and not left
  // to the canvas's destructor.
  c.Close();
  return Saved(mf);
}

// Builds the eight-byte blob header: the bytes 1, 0, 0, 1, then n with its lowest byte first. For
// n = 300 the last four bytes are 2C 01 00 00.
std::string Header(std::uint32_t n) {
  return {1, 0, 0, 1, char(n & 0xFF), char((n >> 8) & 0xFF), char((n >> 16) & 0xFF), char(n >> 24)};
}

enum class Kind { EmptyBitmap, Bitmap, Jpeg, Metafile, Invalid };

TEST(PictureBlob, KindsHeadersAndEmptyBlobs) {
  const std::string bmp = Saved(TBitmap(3, 2));
  const std::string jpeg = Jpeg(), emf = Emf();
  struct Row {
    const char* name;
    std::string bytes;
    Kind kind;
    int width;
  };
  // The seven-byte row passes its length because the literal holds zero bytes; without it the
  // string would end after the first byte.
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
    TPicture picture;
    try {
      picture.LoadFromBlob(r.bytes);
      // Reached only when loading did not throw. An Invalid row that loads fails here and ends the
      // test, so the switch below never sees that kind.
      ASSERT_NE(r.kind, Kind::Invalid) << r.name << ": no error";
    } catch (const EInvalidGraphic& e) {
      // A row that should have loaded fails here with the error's text, and the loop goes on.
      // Refused rows must all give the same message and leave the new picture without a graphic.
      EXPECT_EQ(r.kind, Kind::Invalid) << r.name << ": " << e.Message();
      EXPECT_EQ(e.Message(), kInvalidBitmap) << r.name;
      EXPECT_EQ(picture.Graphic(), nullptr) << r.name;
      continue;
    }
    const TGraphic* g = picture.Graphic();
    ASSERT_NE(g, nullptr) << r.name;
    switch (r.kind) {
      // An empty blob still yields a bitmap object, one that reports itself empty, whereas a
      // refused blob yields no graphic at all.
      case Kind::EmptyBitmap:
        EXPECT_NE(picture.Bitmap(), nullptr) << r.name;
        EXPECT_TRUE(picture.Empty()) << r.name;
        break;
      case Kind::Bitmap: EXPECT_NE(picture.Bitmap(), nullptr) << r.name; break;
      case Kind::Jpeg: EXPECT_NE(dynamic_cast<const TCompressedImage*>(g), nullptr) << r.name; break;
      case Kind::Metafile: EXPECT_NE(dynamic_cast<const TMetafile*>(g), nullptr) << r.name; break;
      case Kind::Invalid: break;
    }
    EXPECT_EQ(picture.Width(), r.width) << r.name;
  }
}

// An ICO file of one image of each colour and size, as Qt writes single images, joined under
// one directory.
std::string Icon(const std::vector<std::pair<int, QColor>>& images) {
  std::vector<std::string> files;
  for (const auto& [size, color] : images) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "ICO");
    files.push_back(bytes.toStdString());
  }
  std::string directory = {0, 0, 1, 0, char(files.size()), 0}, data;
  // Image data starts after the 6-byte directory head and one 16-byte entry per image: with three
  // images, at 6 + 48 = 54.
  std::size_t offset = 6 + 16 * files.size();
  for (const std::string& f : files) {
    std::string entry = f.substr(6, 16);  // the file's own entry, at its offset in the whole
    // Taken before this image is appended to data, so it is where the image will start. It
    // replaces bytes 12 to 15 of the entry, lowest byte first.
    const std::uint32_t at = static_cast<std::uint32_t>(offset + data.size());
    for (int i = 0; i < 4; ++i) entry[12 + i] = char((at >> (8 * i)) & 0xFF);
    directory += entry;
    // Each single-image file has its own head and entry, 6 + 16 = 22 bytes, which are left out
    // here.
    data += f.substr(22);
  }
  return directory + data;
}

// Icons load from a blob or a window definition, show their 32 by 32 image (or their largest
// when they have none), stream back as they came and draw.
TEST(PictureBlob, IconsLoadShowTheirImageAndStreamBack) {
  struct Row {
    const char* name;
    std::string bytes;
    int width;
    QRgb color;
  };
  const Row rows[] = {
      {"OneImage", Icon({{16, Qt::red}}), 16, qRgb(255, 0, 0)},
      {"The32By32OneOfSeveral", Icon({{16, Qt::red}, {32, Qt::blue}, {48, Qt::green}}), 32, qRgb(0, 0, 255)},
      {"TheLargestWithout32By32", Icon({{16, Qt::red}, {48, Qt::green}}), 48, qRgb(0, 255, 0)},
      // Transparent pixels show the paper.
      {"Transparent", Icon({{16, Qt::transparent}}), 16, qRgb(255, 255, 255)},
  };
  for (const Row& r : rows) {
    TPicture picture;
    try {
      picture.LoadFromBlob(r.bytes);
    } catch (const EInvalidGraphic& e) {
      ADD_FAILURE() << r.name << ": " << e.Message();
      continue;
    }
    const auto* icon = dynamic_cast<const TCompressedImage*>(picture.Graphic());
    ASSERT_NE(icon, nullptr) << r.name;
    EXPECT_EQ(icon->Kind(), TCompressedImage::TKind::Icon) << r.name;
    EXPECT_EQ(picture.Width(), r.width) << r.name;
    // Samples the middle of an 8 by 8 drawing and masks off alpha, so only the colour is compared.
    EXPECT_EQ(graphics_test::RecordedAndPlayed(*icon, 8, 8).pixel(4, 4) & 0xFFFFFF, r.color & 0xFFFFFF) << r.name;

    const std::vector<std::uint8_t> data = picture.Data();
    // The stream begins with the class name behind its length byte, 5 for "TIcon", and the blob's
    // bytes follow unchanged.
    EXPECT_EQ(std::string(data.begin(), data.end()), "\x05TIcon" + r.bytes) << r.name << ": its own bytes";
    TPicture back;
    back.SetData(data);
    EXPECT_EQ(back.Data(), data) << r.name;
    EXPECT_EQ(back.Width(), r.width) << r.name;
  }
}

}  // namespace
