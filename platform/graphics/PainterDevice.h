#pragma once
// Devices that draw with QPainter: on any painter the caller holds (a widget in its paint
// event, a printer's page) and on an image the device owns. Usable on any thread for an
// image or a printer; a widget's painter only on the user-interface thread.
#include <QImage>
#include <QPainter>
#include <memory>
#include <optional>
#include <vector>

#include "platform/graphics/Device.h"
#include "platform/graphics/FontCache.h"

class TFontEntry;

class TPainterDevice : public TCanvasDevice {
 public:
  // The painter stays the caller's; the resolution is the device's (a printer's, or the
  // screen's for a widget); surface is the drawable size in device units.
  TPainterDevice(QPainter& painter, int dpiX, int dpiY, TSize surface);
  ~TPainterDevice() override;

  QPainter& Painter() { return *painter_; }
  // Tells the device that the painter was used by someone else (a new printer page):
  // its pen, brush, font and clip are set again before the next drawing.
  void Reset();

  int PixelsPerInchX() const override { return dpiX_; }
  int PixelsPerInchY() const override { return dpiY_; }
  TSize SurfaceSize() const override { return surface_; }

  void SelectPen(const TLogPen& pen) override;
  void SelectBrush(const TLogBrush& brush) override;
  void SelectFont(const TLogFont& font) override;
  void SetTextColor(TColor rgb) override {
    if (rgb == state_.TextColor) return;
    state_.TextColor = rgb;
    if (painterPen_ == PainterPen::Text) painterPen_ = PainterPen::Unknown;
  }
  void SetBkColor(TColor rgb) override { state_.BkColor = rgb; }
  void SetBkMode(int mode) override { state_.BkMode = mode; }
  void SetTextAlign(unsigned flags) override { state_.TextAlign = flags; }
  void SetStretchBltMode(int mode) override { state_.StretchMode = mode; }
  void SaveState() override;
  void RestoreState() override;
  void IntersectClipRect(const TRect& r) override;
  void RemoveClip() override;

  void MoveTo(int x, int y) override;
  void LineTo(int x, int y) override;
  void Rectangle(const TRect& r) override;
  void Ellipse(const TRect& r) override;
  void Polygon(const TPoint* points, std::size_t count) override;
  void Polyline(const TPoint* points, std::size_t count) override;
  void FillRect(const TRect& r) override;
  void ExtTextOut(int x, int y, unsigned options, const TRect* rect, std::u16string_view text,
                  const int* dx) override;
  void StretchDIBits(const TRect& dest, const TRect& source, const TDib& dib,
                     std::uint32_t rop) override;

  TTextMetric TextMetric() override;
  TSize TextExtent(std::u16string_view text) override;

 private:
  struct State {
    TLogPen Pen;
    TLogBrush Brush;
    TLogFont Font;
    TColor TextColor = clBlack;
    TColor BkColor = clWhite;
    int BkMode = OPAQUE;
    unsigned TextAlign = TA_LEFT | TA_TOP;
    int StretchMode = BLACKONWHITE;
    std::optional<QRect> Clip;
  };
  enum class PainterPen { Unknown, Line, Text };
  void ApplyLinePen();
  void ApplyBrush();
  const TFontEntry& Font();

  QPainter* painter_;
  int dpiX_, dpiY_;
  TSize surface_;
  State state_;
  std::vector<State> saved_;
  TPoint pos_;
  PainterPen painterPen_ = PainterPen::Unknown;
  bool brushApplied_ = false;
  bool fontApplied_ = false;
  TFontEntryRef font_;
};

namespace painter_detail {
// The image and its painter, made before the device that draws with them.
struct TImageSurface {
  TImageSurface(int width, int height, int dpi);
  std::unique_ptr<QImage> SurfaceImage;
  std::unique_ptr<QPainter> SurfacePainter;
};
}  // namespace painter_detail

// A white image of the given size and resolution with a device drawing on it.
class TImageDevice : private painter_detail::TImageSurface, public TPainterDevice {
 public:
  TImageDevice(int width, int height, int dpi);
  ~TImageDevice() override;
  // Ends the drawing and hands out the image (the device must draw nothing afterwards).
  QImage TakeImage();
  const QImage& Image() const { return *SurfaceImage; }
};

QColor ToQColor(TColor rgb);
