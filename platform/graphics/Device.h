#pragma once
// The device interface a canvas draws through: one function per drawing primitive, in
// device units, with the drawing objects passed as plain records (the logical pen, brush
// and font of the enhanced-metafile format). Devices: the metafile recorder
// (MetafileCanvas.h) and QPainter on an image, a widget or a printer (PainterDevice.h).
// The platform's rules hold on every device: rectangles exclude their right and bottom
// edge, a line leaves out its end point, a pen of width 0 is one pixel, text aligns by its
// reference point as the text-alignment flags say (top left unless asked otherwise).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/GdiConstants.h"
#include "platform/graphics/Geometry.h"

struct TLogPen {
  std::uint32_t Style = PS_SOLID;
  int Width = 0;            // device units; 0 is one pixel
  TColor Color = clBlack;   // RGB
  bool operator==(const TLogPen&) const = default;
};

struct TLogBrush {
  std::uint32_t Style = BS_SOLID;
  TColor Color = clWhite;   // RGB
  std::uint32_t Hatch = 0;
  bool operator==(const TLogBrush&) const = default;
};

struct TLogFont {
  int Height = -13;       // negative: character height; positive: cell height (device units)
  int Width = 0;
  int Escapement = 0;     // tenths of a degree
  int Orientation = 0;
  int Weight = FW_NORMAL;
  bool Italic = false;
  bool Underline = false;
  bool StrikeOut = false;
  std::uint8_t Charset = 1;
  std::uint8_t PitchAndFamily = 0;
  std::u16string FaceName;  // at most 31 characters in a recorded drawing
  bool operator==(const TLogFont&) const = default;
};

// A device-independent bitmap: its info block (header and colour table) and its pixel
// rows, as the bitmap transfers of the metafile format carry them.
struct TDib {
  std::vector<std::uint8_t> Info;
  std::vector<std::uint8_t> Bits;
};

// Metrics of the selected font on a device, in device units.
struct TTextMetric {
  int Height = 0;    // ascent + descent
  int Ascent = 0;
  int Descent = 0;
  int InternalLeading = 0;
  int AveCharWidth = 0;
};

class TCanvasDevice {
 public:
  virtual ~TCanvasDevice() = default;

  virtual int PixelsPerInchX() const = 0;
  virtual int PixelsPerInchY() const = 0;
  // Size of the drawing surface in device units (the page of a printer or a recording).
  virtual TSize SurfaceSize() const = 0;

  // Drawing state.
  virtual void SelectPen(const TLogPen& pen) = 0;
  virtual void SelectBrush(const TLogBrush& brush) = 0;
  virtual void SelectFont(const TLogFont& font) = 0;
  virtual void SetTextColor(TColor rgb) = 0;
  virtual void SetBkColor(TColor rgb) = 0;
  virtual void SetBkMode(int mode) = 0;
  virtual void SetTextAlign(unsigned flags) = 0;
  virtual void SetStretchBltMode(int mode) = 0;
  virtual void SaveState() = 0;
  virtual void RestoreState() = 0;
  virtual void IntersectClipRect(const TRect& r) = 0;
  virtual void RemoveClip() = 0;

  // Primitives.
  virtual void MoveTo(int x, int y) = 0;
  virtual void LineTo(int x, int y) = 0;
  virtual void Rectangle(const TRect& r) = 0;
  virtual void Ellipse(const TRect& r) = 0;
  virtual void Polygon(const TPoint* points, std::size_t count) = 0;
  virtual void Polyline(const TPoint* points, std::size_t count) = 0;
  // Fills with the selected brush, no outline.
  virtual void FillRect(const TRect& r) = 0;
  // Text at a reference point; rect is the clipping or opaque rectangle the options name
  // (nullptr for none); dx holds one advance per UTF-16 unit or is nullptr.
  virtual void ExtTextOut(int x, int y, unsigned options, const TRect* rect,
                          std::u16string_view text, const int* dx) = 0;
  // Source rectangle in the bitmap's pixels (top-down rows), destination in device units.
  virtual void StretchDIBits(const TRect& dest, const TRect& source, const TDib& dib,
                             std::uint32_t rop) = 0;

  // Text metrics of the selected font.
  virtual TTextMetric TextMetric() = 0;
  // Width and height of a text in the selected font (no alignment, no options).
  virtual TSize TextExtent(std::u16string_view text) = 0;
};
