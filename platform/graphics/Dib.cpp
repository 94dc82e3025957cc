/*
 * Converts between device-independent bitmap bytes and QImage. ParseDibInfo is the gate for
 * reading: it checks an info block and derives the layout (stride, masks, table size) on which
 * DibToImage and DibColorTable then rely without checking the header again. DibToImage expands
 * stored rows into 32-bit pixels, through the palette, the bit-field masks or the run-length
 * decoder. ImageToDib goes the other way and writes a 40-byte header, table and bottom-up rows
 * that ParseDibInfo accepts for an ordinary image. The functions share no state, and refused input
 * ends in an EInvalidGraphic exception.
 */
#include "Dib.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/graphics/Metafile.h"

namespace {

// Built byte by byte, least significant first, so neither the pointer's alignment nor the
// machine's byte order matters. The casts come before the shifts because a top byte of 0x80 or
// more would not fit a signed int once shifted by 24.
std::uint32_t U32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
         (std::uint32_t(p[3]) << 24);
}
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
void Put32(std::uint8_t* p, std::uint32_t v) {
  p[0] = v & 0xFF;
  p[1] = (v >> 8) & 0xFF;
  p[2] = (v >> 16) & 0xFF;
  p[3] = (v >> 24) & 0xFF;
}
void Put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = v & 0xFF;
  p[1] = (v >> 8) & 0xFF;
}

[[noreturn]] void Invalid() { throw EInvalidGraphic(kInvalidBitmap); }

// Extracts one channel through a bit-field mask, scaled to 8 bits.
struct MaskChannel {
  int Shift = 0;
  int Bits = 0;
  std::uint32_t Mask = 0;
  explicit MaskChannel(std::uint32_t mask) : Mask(mask) {
    // A zero mask has no set bit for the next loop to stop at. Leaving Bits at 0 makes Get return
    // 0 for the channel. Otherwise 0x03E0, for example, gives Shift 5 and Bits 5.
    if (!mask) return;
    while (!((mask >> Shift) & 1)) ++Shift;
    while (Shift + Bits < 32 && ((mask >> (Shift + Bits)) & 1)) ++Bits;
  }
  std::uint32_t Get(std::uint32_t v) const {
    if (!Bits) return 0;
    std::uint32_t c = (v & Mask) >> Shift;
    // Wide channels keep their top 8 bits.
    if (Bits >= 8) return c >> (Bits - 8);
    std::uint32_t max = (1u << Bits) - 1;
    // Scales with rounding so that the largest value becomes exactly 255: with 5 bits, 31 gives
    // (7905 + 15) / 31 = 255 and 16 gives (4080 + 15) / 31 = 132.
    return (c * 255 + max / 2) / max;
  }
};

// Decodes run-length encoded rows (bottom-up) into the image, top-down. Every code moves on
// through the bytes, so the loop ends with them; runs are cut at their row's end, and codes
// that would leave the bitmap end the decoding.
void DecodeRunLength(const TDibFormat& f, const std::uint8_t* bits, std::size_t size,
                     const std::vector<QRgb>& palette, QImage& img) {
  const bool four = f.Compression == BI_RLE4;
  auto color = [&](std::uint32_t index) -> QRgb { return index < palette.size() ? palette[index] : qRgb(0, 0, 0); };
  img.fill(color(0));
  std::int64_t x = 0, y = 0;  // y counts rows from the bottom
  // Moves x on even when the pixel falls outside the row, so the position stays what the codes say
  // while nothing is written out of bounds.
  auto put = [&](std::uint32_t index) {
    if (x < f.Width && y < f.Height) reinterpret_cast<QRgb*>(img.scanLine(int(f.Height - 1 - y)))[x] = color(index);
    ++x;
  };
  std::size_t at = 0;
  while (at + 2 <= size && y < f.Height) {
    const std::uint8_t count = bits[at], value = bits[at + 1];
    at += 2;
    if (count > 0) {
      // Writes only what is left of the row, and nothing once x is past it. With Width 10, x 7 and
      // count 5, three pixels are written and x still ends at 12.
      const std::int64_t n = std::min<std::int64_t>(count, std::max<std::int64_t>(0, f.Width - x));
      // With 4 bits, one byte holds two colours that alternate, high half first: 0x12 paints 1, 2,
      // 1, 2.
      for (std::int64_t i = 0; i < n; ++i) put(four ? ((i & 1) ? value & 0xF : value >> 4) : value);
      x += count - n;
      continue;
    }
    switch (value) {
      case 0:  // end of the row
        x = 0;
        ++y;
        break;
      case 1:  // end of the bitmap
        return;
      case 2:  // move right and up
        if (at + 2 > size) return;
        x += bits[at];
        y += bits[at + 1];
        at += 2;
        break;
      default: {  // value pixels as they stand, padded to a 16-bit boundary
        const std::size_t bytes = four ? (value + 1u) / 2 : value;
        // A literal run whose bytes are cut short is dropped whole, before any of it is read.
        if (at + bytes > size) return;
        for (unsigned i = 0; i < value; ++i)
          put(four ? ((i & 1) ? bits[at + i / 2] & 0xF : bits[at + i / 2] >> 4) : bits[at + i]);
        // Five 4-bit pixels take 3 bytes and move on by 4. The padding may carry the position one
        // past size, which the loop's condition then catches.
        at += (bytes + 1) & ~std::size_t(1);
        break;
      }
    }
  }
}

}  // namespace

TDibFormat ParseDibInfo(const std::uint8_t* info, std::size_t infoSize) {
  TDibFormat f;
  if (!info || infoSize < 12) Invalid();
  f.HeaderSize = U32(info);
  std::int64_t width, height;
  int planes;
  // The 12-byte header has no compression field, so Compression keeps its default, BI_RGB, and its
  // table entries are 3 bytes.
  if (f.HeaderSize == 12) {
    width = static_cast<std::int16_t>(U16(info + 4));
    height = static_cast<std::int16_t>(U16(info + 6));
    planes = U16(info + 8);
    f.BitCount = U16(info + 10);
    f.ColorEntrySize = 3;
  } else {
    // At least 40 bytes, all inside the block, is what makes the fixed offsets read below, up to
    // the colour count at 32, valid.
    if (f.HeaderSize < 40 || f.HeaderSize > infoSize || f.HeaderSize > 1024) Invalid();
    width = static_cast<std::int32_t>(U32(info + 4));
    height = static_cast<std::int32_t>(U32(info + 8));
    planes = U16(info + 12);
    f.BitCount = U16(info + 14);
    f.Compression = U32(info + 16);
    f.SizeImage = U32(info + 20);
  }
  if (planes != 1 || width <= 0 || height == 0 || height == std::numeric_limits<std::int32_t>::min())
    Invalid();
  f.TopDown = height < 0;
  if (height < 0) height = -height;
  // Multiplied in 64 bits, since two 31-bit sizes can overflow 32. As each side is at least 1,
  // passing this limit also means both fit an int.
  if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > kMaxDibPixels) Invalid();
  f.Width = static_cast<int>(width);
  f.Height = static_cast<int>(height);

  switch (f.BitCount) {
    case 1: case 24:
      if (f.Compression != BI_RGB) Invalid();
      break;
    case 4: case 8:
      if (f.Compression != BI_RGB && f.Compression != (f.BitCount == 8 ? BI_RLE8 : BI_RLE4)) Invalid();
      // Run-length encoded rows always go bottom-up.
      if (f.RunLength() && f.TopDown) Invalid();
      break;
    case 16: case 32:
      if (f.Compression != BI_RGB && f.Compression != BI_BITFIELDS) Invalid();
      break;
    default:
      Invalid();
  }

  std::size_t pos = f.HeaderSize;
  if (f.Compression == BI_BITFIELDS) {
    // After a 40-byte header the three masks follow as separate data, so pos moves past them to
    // the colour table. Larger headers hold the masks within themselves at the same offset 40, and
    // pos stays at the header's end.
    if (f.HeaderSize == 40) {
      if (infoSize < pos + 12) Invalid();
      for (int i = 0; i < 3; ++i) f.Masks[i] = U32(info + pos + 4 * i);
      pos += 12;
    } else {
      if (f.HeaderSize < 52) Invalid();
      for (int i = 0; i < 3; ++i) f.Masks[i] = U32(info + 40 + 4 * i);
    }
  } else if (f.BitCount == 16) {
    f.Masks[0] = 0x7C00;
    f.Masks[1] = 0x03E0;
    f.Masks[2] = 0x001F;
  } else if (f.BitCount == 32) {
    f.Masks[0] = 0x00FF0000;
    f.Masks[1] = 0x0000FF00;
    f.Masks[2] = 0x000000FF;
  }

  std::uint32_t used = f.HeaderSize >= 40 ? U32(info + 32) : 0;
  if (f.BitCount <= 8) {
    std::uint32_t max = 1u << f.BitCount;
    if (used > max) Invalid();
    // A count of zero stands for the full table, such as 16 entries at 4 bits.
    f.ColorCount = used ? used : max;
  } else {
    if (used > 256) Invalid();
    f.ColorCount = used;
  }
  // For an 8-bit bitmap with a 40-byte header and a zero count this is 40 + 256 * 4 = 1064 bytes.
  std::uint64_t infoNeeded = pos + std::uint64_t(f.ColorCount) * f.ColorEntrySize;
  if (infoNeeded > infoSize) Invalid();
  f.InfoSize = static_cast<std::size_t>(infoNeeded);
  // Rounds the row's bits up to whole 32-bit units: 5 pixels at 24 bits are 120 bits, hence 16
  // bytes.
  f.Stride = static_cast<std::size_t>(((std::uint64_t(f.Width) * f.BitCount + 31) / 32) * 4);
  return f;
}

QImage DibToImage(const std::uint8_t* info, std::size_t infoSize, const std::uint8_t* bits,
                  std::size_t bitsSize) {
  TDibFormat f = ParseDibInfo(info, infoSize);
  // The length of run-length data cannot be told from the dimensions, so the decoder bounds its
  // own reads; plain rows must all be present here, as the loops below do not check.
  std::uint64_t needed = f.RunLength() ? 0 : std::uint64_t(f.Stride) * std::uint64_t(f.Height);
  if (!bits || needed > bitsSize) Invalid();

  const std::vector<QRgb> palette = DibColorTable(info, infoSize);
  auto color = [&](std::uint32_t index) -> QRgb {
    // A table may be shorter than the pixel depth allows, so an index beyond it reads as black.
    return index < palette.size() ? palette[index] : qRgb(0, 0, 0);
  };

  QImage img(f.Width, f.Height, QImage::Format_RGB32);
  if (img.isNull()) Invalid();
  if (f.RunLength()) {
    DecodeRunLength(f, bits, bitsSize, palette, img);
    return img;
  }
  MaskChannel r(f.Masks[0]), g(f.Masks[1]), b(f.Masks[2]);
  for (int y = 0; y < f.Height; ++y) {
    // Bottom-up storage keeps the top row last: with Height 3, output row 0 comes from stored row
    // 2.
    const std::uint8_t* row = bits + std::size_t(f.TopDown ? y : f.Height - 1 - y) * f.Stride;
    auto* out = reinterpret_cast<QRgb*>(img.scanLine(y));
    switch (f.BitCount) {
      case 1:
        // The leftmost pixel sits in the highest bit of its byte.
        for (int x = 0; x < f.Width; ++x) out[x] = color((row[x >> 3] >> (7 - (x & 7))) & 1);
        break;
      case 4:
        for (int x = 0; x < f.Width; ++x) out[x] = color((row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF);
        break;
      case 8:
        for (int x = 0; x < f.Width; ++x) out[x] = color(row[x]);
        break;
      case 16:
        for (int x = 0; x < f.Width; ++x) {
          std::uint32_t v = U16(row + 2 * x);
          out[x] = qRgb(r.Get(v), g.Get(v), b.Get(v));
        }
        break;
      case 24:
        for (int x = 0; x < f.Width; ++x) out[x] = qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
        break;
      case 32:
        if (f.Compression == BI_RGB) {
          for (int x = 0; x < f.Width; ++x) out[x] = qRgb(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
        } else {
          for (int x = 0; x < f.Width; ++x) {
            std::uint32_t v = U32(row + 4 * x);
            out[x] = qRgb(r.Get(v), g.Get(v), b.Get(v));
          }
        }
        break;
    }
  }
  return img;
}

QImage ImageForDestination(const QImage& image, const TRect& dest) {
  // The absolute value accepts mirrored rectangles, and the upper bound prevents enlarging. The
  // inner max keeps the clamp's limits in order for a null image, whose width is 0. Each axis is
  // limited separately: 4000 x 3000 into 400 x 5000 becomes 400 x 3000.
  const int width = std::clamp(std::abs(dest.Width()), 1, std::max(1, image.width()));
  const int height = std::clamp(std::abs(dest.Height()), 1, std::max(1, image.height()));
  if (image.isNull() || (width == image.width() && height == image.height())) return image;
  return image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

std::vector<QRgb> DibColorTable(const std::uint8_t* info, std::size_t infoSize) {
  const TDibFormat f = ParseDibInfo(info, infoSize);
  std::vector<QRgb> palette(f.ColorCount);
  // The table is the last part of the info block, so counting back from InfoSize finds it whether
  // or not masks precede it.
  const std::uint8_t* table = info + (f.InfoSize - f.ColorCount * f.ColorEntrySize);
  for (std::size_t i = 0; i < f.ColorCount; ++i) {
    const std::uint8_t* e = table + i * f.ColorEntrySize;
    palette[i] = qRgb(e[2], e[1], e[0]);
  }
  return palette;
}

TDib ImageToDib(const QImage& source, int bitCount, const std::vector<QRgb>& colorTable) {
  QImage img;
  std::vector<QRgb> table;
  const std::size_t maxColors = bitCount == 1 ? 2 : 256;
  // A table too large for the depth is ignored, and the conversion proceeds as if none were given.
  const bool ownTable = !colorTable.empty() && colorTable.size() <= maxColors;
  const QList<QRgb> given(colorTable.begin(), colorTable.end());
  switch (bitCount) {
    case 1:
      img = ownTable ? source.convertToFormat(QImage::Format_Mono, given, Qt::ThresholdDither)
                     : source.convertToFormat(QImage::Format_Mono);
      for (QRgb c : img.colorTable()) table.push_back(c);
      // The 1-bit form carries exactly two entries; a shorter table is filled up with white.
      table.resize(2, qRgb(255, 255, 255));
      break;
    case 8:
      img = ownTable ? source.convertToFormat(QImage::Format_Indexed8, given, Qt::ThresholdDither)
                     : source.convertToFormat(QImage::Format_Indexed8);
      for (QRgb c : img.colorTable()) table.push_back(c);
      break;
    case 24:
    case 32:
      img = source.convertToFormat(QImage::Format_RGB32);
      break;
    default:
      throw EInvalidGraphic(kInvalidBitmap);
  }
  const int w = img.width(), h = img.height();
  TDib dib;
  // Zero filling also sets the fields not written below, among them the compression, which thereby
  // is BI_RGB.
  dib.Info.assign(40 + table.size() * 4, 0);
  std::uint8_t* p = dib.Info.data();
  Put32(p, 40);
  Put32(p + 4, static_cast<std::uint32_t>(w));
  // A positive height declares bottom-up rows and must agree with the row order used when copying
  // below.
  Put32(p + 8, static_cast<std::uint32_t>(h));
  Put16(p + 12, 1);
  Put16(p + 14, static_cast<std::uint16_t>(bitCount));
  std::size_t stride = ((std::size_t(w) * bitCount + 31) / 32) * 4;
  Put32(p + 20, static_cast<std::uint32_t>(stride * h));
  Put32(p + 32, static_cast<std::uint32_t>(table.size()));
  for (std::size_t i = 0; i < table.size(); ++i) {
    std::uint8_t* e = p + 40 + 4 * i;
    e[0] = qBlue(table[i]);
    e[1] = qGreen(table[i]);
    e[2] = qRed(table[i]);
  }
  dib.Bits.assign(stride * h, 0);
  for (int y = 0; y < h; ++y) {
    const uchar* in = img.constScanLine(y);
    std::uint8_t* row = dib.Bits.data() + std::size_t(h - 1 - y) * stride;
    if (bitCount == 1) {
      // Format_Mono packs its pixels highest bit first, as the bitmap does, so whole bytes can be
      // copied. The row's padding stays zero.
      std::memcpy(row, in, (std::size_t(w) + 7) / 8);
    } else if (bitCount == 8) {
      std::memcpy(row, in, std::size_t(w));
    } else {
      auto* px = reinterpret_cast<const QRgb*>(in);
      for (int x = 0; x < w; ++x) {
        // Steps 3 or 4 bytes per pixel; at 32 bits the fourth byte keeps the zero it was filled
        // with.
        std::uint8_t* o = row + std::size_t(x) * (bitCount / 8);
        o[0] = qBlue(px[x]);
        o[1] = qGreen(px[x]);
        o[2] = qRed(px[x]);
      }
    }
  }
  return dib;
}
