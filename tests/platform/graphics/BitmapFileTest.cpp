// BMP files as drawing programs write them: run-length encoded rows (8 and 4 bits per pixel)
// and a two-colour bitmap whose colours are not black and white. Each must come out in its
// own colours, in the bitmap's pixels and in what a recorded page plays.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Dib.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "tests/platform/graphics/PictureTesting.h"

namespace {

using graphics_test::RecordedAndPlayed;

void Put16(std::string& s, std::uint16_t v) {
  s += char(v & 0xFF);
  s += char(v >> 8);
}
void Put32(std::string& s, std::uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

// A BMP file: a BITMAPINFOHEADER with the colour table (RGB triples), then the bits.
std::string BmpFile(int width, int height, int bitCount, std::uint32_t compression,
                    const std::vector<QRgb>& table, const std::string& bits) {
  std::string info;
  Put32(info, 40);
  Put32(info, static_cast<std::uint32_t>(width));
  Put32(info, static_cast<std::uint32_t>(height));
  Put16(info, 1);
  Put16(info, static_cast<std::uint16_t>(bitCount));
  Put32(info, compression);
  Put32(info, static_cast<std::uint32_t>(bits.size()));
  Put32(info, 2835);
  Put32(info, 2835);
  Put32(info, static_cast<std::uint32_t>(table.size()));
  Put32(info, 0);
  for (QRgb c : table) {
    info += char(qBlue(c));
    info += char(qGreen(c));
    info += char(qRed(c));
    info += char(0);
  }
  std::string file = "BM";
  Put32(file, static_cast<std::uint32_t>(14 + info.size() + bits.size()));
  Put32(file, 0);
  Put32(file, static_cast<std::uint32_t>(14 + info.size()));
  return file + info + bits;
}

const QRgb kWhite = qRgb(255, 255, 255), kRed = qRgb(255, 0, 0), kBlue = qRgb(0, 0, 255);

TEST(BitmapFile, RunLengthRowsAndColourTablesKeepTheirColours) {
  struct Row {
    const char* name;
    std::string file;
    TPixelFormat format;
    std::vector<std::vector<QRgb>> pixels;  // top row first
  };
  const std::vector<QRgb> table = {kWhite, kRed, kBlue};
  const Row rows[] = {
      // Bottom row: four of index 1. Top row: three pixels as they stand (2, 1, 2, padded to
      // a 16-bit boundary), then a run of one of index 0.
      {"Rle8",
       BmpFile(4, 2, 8, BI_RLE8, table,
               std::string("\x04\x01\x00\x00"
                           "\x00\x03\x02\x01\x02\x00"
                           "\x01\x00\x00\x01",
                           14)),
       TPixelFormat::pf8bit,
       {{kBlue, kRed, kBlue, kWhite}, {kRed, kRed, kRed, kRed}}},
      // The same in nibbles: a run of four alternating 1 and 2; three nibbles as they stand,
      // then a run of one; a delta of one row up skips the third row, left in index 0.
      {"Rle4",
       BmpFile(4, 3, 4, BI_RLE4, table,
               std::string("\x04\x12\x00\x00"
                           "\x00\x02\x00\x01"
                           "\x00\x03\x21\x20"
                           "\x01\x00\x00\x01",
                           16)),
       TPixelFormat::pf4bit,
       {{kBlue, kRed, kBlue, kWhite}, {kWhite, kWhite, kWhite, kWhite}, {kRed, kBlue, kRed, kBlue}}},
      // One bit a pixel: 0 is red, 1 is blue.
      {"TwoColours",
       BmpFile(4, 1, 1, BI_RGB, {kRed, kBlue}, std::string("\x50\x00\x00\x00", 4)),
       TPixelFormat::pf1bit,
       {{kRed, kBlue, kRed, kBlue}}},
  };
  for (const Row& r : rows) {
    TStringStream s(r.file);
    TBitmap bitmap;
    try {
      bitmap.LoadFromStream(s);
    } catch (const Exception& e) {
      ADD_FAILURE() << r.name << ": " << e.Message();
      continue;
    }
    EXPECT_EQ(bitmap.PixelFormat(), r.format) << r.name;
    const int height = static_cast<int>(r.pixels.size());
    if (bitmap.Width() != 4 || bitmap.Height() != height) {
      ADD_FAILURE() << r.name << ": " << bitmap.Width() << " by " << bitmap.Height();
      continue;
    }
    const QImage played = RecordedAndPlayed(bitmap, 16, 4 * height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(bitmap.Image().pixel(x, y) & 0xFFFFFF, r.pixels[y][x] & 0xFFFFFF) << r.name << " " << x << "," << y;
        EXPECT_EQ(played.pixel(4 * x + 2, 4 * y + 2) & 0xFFFFFF, r.pixels[y][x] & 0xFFFFFF)
            << r.name << " printed " << x << "," << y;
      }
  }
}

// Damaged codes end the decoding where they stand: runs past a row's end, deltas out of the
// bitmap and pixels claimed beyond the bytes draw nothing outside the bitmap.
TEST(BitmapFile, RunLengthCodesThatLeaveTheBitmapStopThere) {
  const std::vector<QRgb> table = {kWhite, kRed};
  const std::string codes[] = {
      std::string("\xFF\x01", 2),                  // a run far past the row
      std::string("\x00\x02\xFF\xFF\x02\x01", 6),  // a delta out of the bitmap, then a run
      std::string("\x00\xFF\x01", 3),              // 255 pixels as they stand, with one byte
      std::string("\x00", 1),                      // half a code
  };
  for (const std::string& bits : codes) {
    TStringStream s(BmpFile(3, 2, 8, BI_RLE8, table, bits));
    TBitmap bitmap;
    ASSERT_NO_THROW(bitmap.LoadFromStream(s));
    EXPECT_EQ(bitmap.Width(), 3);
    EXPECT_EQ(bitmap.Height(), 2);
  }
}

}  // namespace
