#pragma once
// Device-independent bitmaps: the info block (BITMAPINFOHEADER or one of its larger
// versions, or the old BITMAPCOREHEADER, then the colour table) and the pixel rows.
// Reading is outside input (bitmap files, database blobs, recorded drawings): every size,
// offset and count is checked against what the blocks hold, and a bitmap larger than
// kMaxDibPixels is refused. Failures raise EInvalidGraphic "Bitmap image is not valid".
#include <QImage>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/graphics/Device.h"

inline constexpr const char* kInvalidBitmap = "Bitmap image is not valid";
// 100 million pixels: an A3 page at 1200 dpi is about 28 million.
inline constexpr std::uint64_t kMaxDibPixels = 100'000'000;

inline constexpr std::uint32_t BI_RGB = 0;
inline constexpr std::uint32_t BI_RLE8 = 1;
inline constexpr std::uint32_t BI_RLE4 = 2;
inline constexpr std::uint32_t BI_BITFIELDS = 3;

struct TDibFormat {
  int Width = 0;
  int Height = 0;        // always positive
  bool TopDown = false;  // never for run-length encoded rows
  int BitCount = 0;
  std::uint32_t Compression = 0;  // BI_RGB, BI_RLE8 (8 bits), BI_RLE4 (4 bits) or BI_BITFIELDS
  std::uint32_t SizeImage = 0;    // the header's size of the bits (0 when it gives none)
  std::size_t HeaderSize = 0;
  std::size_t ColorCount = 0;     // entries in the colour table
  std::size_t ColorEntrySize = 4;  // 3 for the old core header
  std::size_t InfoSize = 0;       // header, masks and colour table
  std::size_t Stride = 0;         // bytes per row, padded to 4 (of the decoded rows)
  std::uint32_t Masks[3] = {};    // bit-field masks (BI_BITFIELDS)
  bool RunLength() const { return Compression == BI_RLE8 || Compression == BI_RLE4; }
};

// Parses and checks an info block; bitsSize is checked against the rows it needs
// (pass SIZE_MAX to check the info block alone).
TDibFormat ParseDibInfo(const std::uint8_t* info, std::size_t infoSize);
// The image of a bitmap, rows top-down. Run-length encoded bits are decoded as they say, bounded
// by the rows and the bytes there are: a run past the end of its row is cut there, and pixels
// the codes skip or never reach take the colour table's first entry.
QImage DibToImage(const std::uint8_t* info, std::size_t infoSize, const std::uint8_t* bits,
                  std::size_t bitsSize);
inline QImage DibToImage(const TDib& dib) {
  return DibToImage(dib.Info.data(), dib.Info.size(), dib.Bits.data(), dib.Bits.size());
}
// The pixels a drawing into dest (device units) needs: an image with more pixels than dest
// on an axis is scaled down to dest's size on that axis, smoothly (each pixel the average of
// those it stands for); an image drawn at its own size or larger comes back as it is. A
// photograph drawn a few centimetres wide thus costs what is drawn, not its megapixels.
QImage ImageForDestination(const QImage& image, const TRect& dest);
// The colour table of an info block (ParseDibInfo's checks apply).
std::vector<QRgb> DibColorTable(const std::uint8_t* info, std::size_t infoSize);
// A bitmap of an image at 1, 8, 24 or 32 bits per pixel (bottom-up rows, BI_RGB). A 1- or
// 8-bit form takes the given colour table (every pixel its nearest colour there) or, without
// one, black and white or a table made for the image.
TDib ImageToDib(const QImage& image, int bitCount, const std::vector<QRgb>& colorTable = {});
