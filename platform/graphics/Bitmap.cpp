#include "Bitmap.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <cstring>
#include <mutex>

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Dib.h"
#include "platform/graphics/Metafile.h"
#include "platform/rtl/Streams.h"

namespace {

[[noreturn]] void Invalid() { throw EInvalidGraphic(kInvalidBitmap); }

std::uint32_t U32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
         (std::uint32_t(p[3]) << 24);
}
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// A short read counts as a bad file. A length of zero never touches the stream, which suits a
// bitmap that has no masks and no colour table.
void ReadExactly(TStream& s, void* buf, std::size_t n) {
  if (n && s.Read(buf, static_cast<std::int64_t>(n)) != static_cast<std::int64_t>(n)) Invalid();
}

TPixelFormat FormatOfBits(int bits) {
  switch (bits) {
    case 1: return TPixelFormat::pf1bit;
    case 4: return TPixelFormat::pf4bit;
    case 8: return TPixelFormat::pf8bit;
    case 16: return TPixelFormat::pf16bit;
    case 32: return TPixelFormat::pf32bit;
    default: return TPixelFormat::pf24bit;
  }
}

// Formats without a depth of their own here are widened: pf4bit goes out as 8 bits, and pfDevice,
// pf15bit and pf16bit as 24. A file loaded at 4 bits is therefore saved at 8, though format_ still
// says pf4bit.
int BitsOfFormat(TPixelFormat f) {
  switch (f) {
    case TPixelFormat::pf1bit: return 1;
    case TPixelFormat::pf4bit:
    case TPixelFormat::pf8bit: return 8;
    case TPixelFormat::pf32bit: return 32;
    default: return 24;
  }
}

// The largest pixel Qt's readers decode into: 64 bits (16-bit channels of a PNG).
constexpr std::uint64_t kMaxReaderBytesPerPixel = 8;
// Qt's allocation limit (in MiB) that lets every image within kMaxDibPixels be decoded:
// its default of 128 MB would refuse an A4 page scanned at 600 dpi in colour.
constexpr int kReaderAllocationLimitMiB =
    static_cast<int>((kMaxDibPixels * kMaxReaderBytesPerPixel + (1u << 20) - 1) >> 20);

// The image of an icon file that it shows: the directory's 32 by 32 entry, else its largest
// (a width or height of 0 stands for 256). An icon needs one entry at least.
int IconImageShown(const std::vector<std::uint8_t>& file) {
  if (file.size() < 6 || U16(file.data()) != 0 || U16(file.data() + 2) != 1) Invalid();
  const std::size_t count = U16(file.data() + 4);
  if (count == 0 || file.size() < 6 + 16 * count) Invalid();
  int shown = 0;
  std::uint32_t shownPixels = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* e = file.data() + 6 + 16 * i;
    const std::uint32_t w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
    if (w == 32 && h == 32) return static_cast<int>(i);
    if (w * h > shownPixels) {
      shown = static_cast<int>(i);
      shownPixels = w * h;
    }
  }
  return shown;
}

}  // namespace

QImage ReadBoundedImage(QImageReader& reader) {
  // Qt's limit is one plain number for the process: it is set once, before the first image
  // of ours is read on whichever thread, and only read after.
  static std::once_flag limitSet;
  std::call_once(limitSet, [] { QImageReader::setAllocationLimit(kReaderAllocationLimitMiB); });
  const QSize size = reader.size();
  if (!size.isValid() || std::uint64_t(size.width()) * std::uint64_t(size.height()) > kMaxDibPixels) Invalid();
  QImage img = reader.read();
  if (img.isNull() || std::uint64_t(img.width()) * std::uint64_t(img.height()) > kMaxDibPixels) Invalid();
  if (!img.hasAlphaChannel()) return img.convertToFormat(QImage::Format_RGB32);
  // Transparent parts show the white of the paper.
  QImage flat(img.size(), QImage::Format_RGB32);
  flat.fill(Qt::white);
  QPainter p(&flat);
  p.drawImage(0, 0, img);
  p.end();
  return flat;
}

TBitmap::TBitmap(int width, int height, TPixelFormat format)
    : image_(std::max(0, width), std::max(0, height), QImage::Format_RGB32), format_(format) {
  // Negative sizes were clamped to 0, which gives a null image with nothing to fill.
  if (!image_.isNull()) image_.fill(Qt::white);
}

TBitmap::TBitmap(QImage image, TPixelFormat format) : format_(format) { SetImage(std::move(image)); }

void TBitmap::SetImage(QImage image) {
  colorTable_.clear();
  image_ = image.format() == QImage::Format_RGB32 ? std::move(image) : image.convertToFormat(QImage::Format_RGB32);
}

void TBitmap::LoadFromStream(TStream& stream) {
  std::uint8_t file[14];
  ReadExactly(stream, file, sizeof file);
  if (file[0] != 'B' || file[1] != 'M') Invalid();
  std::uint32_t offBits = U32(file + 10);

  std::uint8_t sizeField[4];
  ReadExactly(stream, sizeField, 4);
  std::uint32_t headerSize = U32(sizeField);
  if (headerSize != 12 && (headerSize < 40 || headerSize > 1024)) Invalid();
  std::uint8_t header[1024];
  std::memcpy(header, sizeField, 4);
  ReadExactly(stream, header + 4, headerSize - 4);
  std::vector<std::uint8_t> info(header, header + headerSize);

  // What follows the header: the bit-field masks and the colour table.
  int bitCount = headerSize == 12 ? U16(info.data() + 10) : U16(info.data() + 14);
  std::uint32_t compression = headerSize == 12 ? 0 : U32(info.data() + 16);
  std::uint32_t used = headerSize >= 40 ? U32(info.data() + 32) : 0;
  if (used > 256) Invalid();
  std::size_t colors = bitCount <= 8 ? (used ? used : (1u << std::min(bitCount, 8))) : used;
  std::size_t extra = (compression == 3 && headerSize == 40 ? 12 : 0) + colors * (headerSize == 12 ? 3 : 4);
  std::vector<std::uint8_t> table(extra);
  ReadExactly(stream, table.data(), extra);
  info.insert(info.end(), table.begin(), table.end());

  TDibFormat f = ParseDibInfo(info.data(), info.size());
  // Run-length encoded rows take what the header says they take, else the rest of the file.
  std::uint64_t bitsSize = !f.RunLength() ? std::uint64_t(f.Stride) * f.Height
                           : f.SizeImage ? f.SizeImage
                                         : std::uint64_t(std::max<std::int64_t>(0, stream.Size() - stream.Position()));
  if (bitsSize > kMaxImageFileBytes) Invalid();
  std::uint64_t at = 14 + info.size();
  // The gap and the rows are read as they arrive: a header claiming more than the stream
  // holds fails without first allocating what it claims.
  if (offBits > at) {
    std::uint64_t gap = offBits - at;
    if (gap > kMaxImageFileBytes) Invalid();
    std::vector<std::uint8_t> skip;
    if (!ReadGrowing(stream, skip, gap)) Invalid();
  }
  std::vector<std::uint8_t> bits;
  if (!ReadGrowing(stream, bits, bitsSize)) Invalid();
  image_ = DibToImage(info.data(), info.size(), bits.data(), bits.size());
  format_ = FormatOfBits(f.BitCount);
  colorTable_ = f.BitCount <= 8 ? DibColorTable(info.data(), info.size()) : std::vector<QRgb>{};
}

void TBitmap::SaveToStream(TStream& stream) const {
  // An empty bitmap writes no bytes at all, not even a file header.
  if (Empty()) return;
  TDib dib = Dib();
  std::uint8_t file[14] = {'B', 'M'};
  // Rows follow the info directly: an Info of 40 bytes puts them at offset 54. The reserved fields
  // stay zero from the initializer.
  std::uint32_t off = static_cast<std::uint32_t>(14 + dib.Info.size());
  std::uint32_t total = static_cast<std::uint32_t>(off + dib.Bits.size());
  std::memcpy(file + 2, &total, 4);
  std::memcpy(file + 10, &off, 4);
  stream.WriteBuffer(file, sizeof file);
  stream.WriteBuffer(dib.Info.data(), static_cast<std::int64_t>(dib.Info.size()));
  stream.WriteBuffer(dib.Bits.data(), static_cast<std::int64_t>(dib.Bits.size()));
}

TDib TBitmap::Dib() const { return ImageToDib(image_, BitsOfFormat(format_), colorTable_); }

TDib TBitmap::Dib(const TRect& dest) const {
  return ImageToDib(ImageForDestination(image_, dest), BitsOfFormat(format_), colorTable_);
}

namespace {

// Draws a device-independent bitmap whole into rect.
void DrawDib(TCanvas& canvas, const TRect& rect, const TDib& dib) {
  const TDibFormat f = ParseDibInfo(dib.Info.data(), dib.Info.size());
  canvas.StretchDIBits(rect, Rect(0, 0, f.Width, f.Height), dib, SRCCOPY);
}

}  // namespace

void TBitmap::Draw(TCanvas& canvas, const TRect& rect) const {
  if (Empty()) return;
  DrawDib(canvas, rect, Dib(rect));
}

void TCompressedImage::LoadFromStream(TStream& stream) {
  std::int64_t rest = stream.Size() - stream.Position();
  // No bytes left is an error, not an empty image.
  if (rest <= 0 || rest > kMaxImageFileBytes) Invalid();
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(rest));
  ReadExactly(stream, bytes.data(), bytes.size());
  LoadFromBytes(std::move(bytes));
}

void TCompressedImage::LoadFromBytes(std::vector<std::uint8_t> bytes) {
  if (bytes.size() > kMaxImageFileBytes) Invalid();
  QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                            static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, kind_ == TKind::Png ? "png" : kind_ == TKind::Jpeg ? "jpeg" : "ico");
  if (kind_ == TKind::Icon && !reader.jumpToImage(IconImageShown(bytes))) Invalid();
  image_ = ReadBoundedImage(reader);
  bytes_ = std::move(bytes);
}

void TCompressedImage::SaveToStream(TStream& stream) const {
  if (!bytes_.empty()) stream.WriteBuffer(bytes_.data(), static_cast<std::int64_t>(bytes_.size()));
}

void TCompressedImage::Draw(TCanvas& canvas, const TRect& rect) const {
  if (Empty()) return;
  DrawDib(canvas, rect, ImageToDib(ImageForDestination(image_, rect), 24));
}
