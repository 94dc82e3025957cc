#pragma once
// Bitmaps: a picture of pixels kept with the pixel format it came in (so a monochrome
// bitmap stays one), read from and written to the BMP file format, and drawn as a
// device-independent bitmap; and the image files Qt reads that a picture may hold (PNG, JPEG
// and icons).
#include <QImage>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/graphics/Device.h"
#include "platform/graphics/Graphic.h"

class QImageReader;

enum class TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit };

// No bitmap or image file the system reads may be larger than this.
inline constexpr std::uint32_t kMaxImageFileBytes = 256u * 1024u * 1024u;

class TBitmap : public TGraphic {
 public:
  TBitmap() = default;
  TBitmap(int width, int height, TPixelFormat format = TPixelFormat::pf24bit);
  explicit TBitmap(QImage image, TPixelFormat format = TPixelFormat::pf24bit);

  int Width() const override { return image_.width(); }
  int Height() const override { return image_.height(); }
  bool Empty() const override { return image_.isNull() || image_.width() == 0 || image_.height() == 0; }
  TPixelFormat PixelFormat() const { return format_; }
  void SetPixelFormat(TPixelFormat f) { format_ = f; }
  bool Monochrome() const { return format_ == TPixelFormat::pf1bit; }
  // Top-down pixels (RGB32).
  const QImage& Image() const { return image_; }
  QImage& Image() { return image_; }
  // A new picture: its colours are no longer those of a colour table.
  void SetImage(QImage image);
  // The colour table a bitmap of 8 bits or fewer came with (empty for others): its device-
  // independent form keeps these colours, so a two-colour bitmap of red and blue stays red
  // and blue rather than black and white.
  const std::vector<QRgb>& ColorTable() const { return colorTable_; }

  // A BMP file at the stream's position; EInvalidGraphic "Bitmap image is not valid".
  void LoadFromStream(TStream& stream) override;
  void SaveToStream(TStream& stream) const override;
  // The device-independent form in the bitmap's own colour depth (1, 8, 24 or 32 bits).
  TDib Dib() const;
  // The same form for a drawing into dest (device units): no more pixels than dest has
  // (ImageForDestination), so what is recorded or printed is what the drawing needs.
  TDib Dib(const TRect& dest) const;
  void Draw(TCanvas& canvas, const TRect& rect) const override;
  std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TBitmap>(*this); }

 private:
  QImage image_;
  TPixelFormat format_ = TPixelFormat::pf24bit;
  std::vector<QRgb> colorTable_;
};

// The image a Qt reader reads, bounded as every bitmap is (kMaxDibPixels, whatever Qt's own
// allocation limit would say) and flattened onto white where it is transparent; raises
// EInvalidGraphic "Bitmap image is not valid" for anything larger or unreadable.
QImage ReadBoundedImage(QImageReader& reader);

// A PNG or JPEG image, or an icon (an ICO file): the file's bytes as they came, and their
// pixels. Of an icon's images it shows the 32 by 32 one (the platform's size for icons) when
// there is one, else the largest.
class TCompressedImage : public TGraphic {
 public:
  enum class TKind { Png, Jpeg, Icon };
  explicit TCompressedImage(TKind kind) : kind_(kind) {}
  TKind Kind() const { return kind_; }
  int Width() const override { return image_.width(); }
  int Height() const override { return image_.height(); }
  bool Empty() const override { return image_.isNull(); }
  const QImage& Image() const { return image_; }
  const std::vector<std::uint8_t>& FileBytes() const { return bytes_; }
  // The whole rest of the stream is the file; EInvalidGraphic when it is not one.
  void LoadFromStream(TStream& stream) override;
  void LoadFromBytes(std::vector<std::uint8_t> bytes);
  void SaveToStream(TStream& stream) const override;
  void Draw(TCanvas& canvas, const TRect& rect) const override;
  std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TCompressedImage>(*this); }

 private:
  TKind kind_;
  std::vector<std::uint8_t> bytes_;
  QImage image_;
};
