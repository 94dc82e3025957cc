#pragma once
// The canvas: the platform's drawing surface with its font, pen and brush, drawing through
// a device (Device.h). The drawing objects are selected into the device only when a
// drawing needs them and they changed since, so a run of texts in one font selects it
// once. Texts are in the system code page. A canvas without a device draws nothing and
// measures text at the screen's resolution.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <thread>

#include "platform/graphics/Device.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/PenBrush.h"

class TFontEntry;
class TGraphic;

class TCanvas {
 public:
  TCanvas();
  explicit TCanvas(TCanvasDevice* device);
  virtual ~TCanvas();
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  // The device is borrowed. Changing it selects everything anew before the next drawing.
  TCanvasDevice* Device() const { return device_; }
  void SetDevice(TCanvasDevice* device);
  // Forgets what the device holds (someone else drew on it): selects everything again.
  void Refresh();

  TFont& Font() { return font_; }
  void SetFont(const TFont& f) { font_.Assign(f); }
  TPen& Pen() { return pen_; }
  void SetPen(const TPen& p) { pen_.Assign(p); }
  TBrush& Brush() { return brush_; }
  void SetBrush(const TBrush& b) { brush_.Assign(b); }
  TPoint PenPos() const { return penPos_; }
  void SetPenPos(TPoint p) { MoveTo(p.X, p.Y); }

  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  void Rectangle(int left, int top, int right, int bottom) { Rectangle(Rect(left, top, right, bottom)); }
  void Rectangle(const TRect& r);
  void Ellipse(int left, int top, int right, int bottom) { Ellipse(Rect(left, top, right, bottom)); }
  void Ellipse(const TRect& r);
  void Polygon(std::span<const TPoint> points);
  void Polyline(std::span<const TPoint> points);
  // Fills with the brush, without outline.
  void FillRect(const TRect& r);
  // The brush's colour as background unless the brush is clear.
  void TextOut(int x, int y, std::string_view text);
  // The platform's extended text output: options ETO_OPAQUE / ETO_CLIPPED with rect.
  void ExtTextOut(int x, int y, unsigned options, const TRect* rect, std::string_view text);
  // The same for UTF-16 text (rich text holds characters the system code page may lack),
  // with one advance per UTF-16 unit when dx is given.
  void ExtTextOut(int x, int y, unsigned options, const TRect* rect, std::u16string_view text,
                  const int* dx = nullptr);
  // Text clipped to rect (and on the brush's colour unless the brush is clear).
  void TextRect(const TRect& rect, int x, int y, std::string_view text);
  TSize TextExtent(std::string_view text);
  int TextWidth(std::string_view text) { return TextExtent(text).cx; }
  // Every device answers its font's height for any text: no text needs measuring for it.
  int TextHeight(std::string_view) { return TextMetric().Height; }
  TTextMetric TextMetric();

  void StretchDraw(const TRect& rect, const TGraphic& graphic);
  // At the graphic's own size (pixels taken as device units).
  void Draw(int x, int y, const TGraphic& graphic);
  void StretchDIBits(const TRect& dest, const TRect& source, const TDib& dib,
                     std::uint32_t rop = SRCCOPY);

  // These return the previous value, as the platform's calls do.
  int SetStretchBltMode(int mode);
  int SetBkMode(int mode);
  unsigned SetTextAlign(unsigned flags);
  int StretchBltMode() const { return stretchMode_; }
  int BkMode() const { return bkMode_; }
  unsigned TextAlign() const { return textAlign_; }

  void IntersectClipRect(const TRect& r);
  // Removes every clip (the platform's SelectClipRgn with no region), except an outer one.
  void RemoveClip();
  // A clip that outlasts RemoveClip: while it is set every drawing is cut by it, and
  // RemoveClip comes back to it rather than to none, so whoever draws inside it may clip
  // for itself (a band cut at the bottom of its room holds printables that do). nullopt
  // removes it, with every other clip.
  void SetOuterClip(const std::optional<TRect>& r);

  int PixelsPerInchX() const;
  int PixelsPerInchY() const;

 private:
  void Init();
  void RequireModes();
  void RequireFont();
  void RequirePen();
  void RequireBrush();
  const TLogFont& CurrentLogFont() const;
  // Measuring without a device: the font's entry on this thread.
  const TFontEntry& MeasuringEntry() const;

  TCanvasDevice* device_ = nullptr;
  TFont font_;
  TPen pen_;
  TBrush brush_;
  TPoint penPos_;
  // The logical font of font_, made again only when font_ differs from the font it was made
  // of: its face name is converted on the way, and text printables set their font before
  // every print.
  mutable std::optional<TFont> logFontSource_;
  mutable TLogFont logFont_;
  mutable const TFontEntry* measuringEntry_ = nullptr;
  mutable std::uint64_t measuringGeneration_ = 0;
  mutable std::thread::id measuringThread_;  // the entry belongs to that thread's cache
  std::optional<TRect> outerClip_;
  bool fontValid_ = false;
  bool penValid_ = false;
  bool brushValid_ = false;
  bool modesValid_ = false;
  int stretchMode_ = BLACKONWHITE;
  int bkMode_ = OPAQUE;
  unsigned textAlign_ = TA_LEFT | TA_TOP;
};
