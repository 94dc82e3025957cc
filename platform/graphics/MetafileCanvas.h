#pragma once
// Recording: a device that writes the public enhanced-metafile format, and the metafile
// canvas on it. A recording is made against a reference device's resolution (the
// screen's, for report pages); its picture is the metafile's Width x Height pixels of that
// device. Text is measured at the reference resolution and its records carry the spacing
// of every character, so other readers place it as it was laid out.
#include <memory>
#include <vector>

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Device.h"
#include "platform/graphics/Screen.h"

class TMetafile;
class TFontEntry;

// What a recording keeps: everything drawn, or nothing. A discarding recording (a page that
// is thrown away) measures text and follows the drawing state as a kept one does, but each
// record is forgotten once written, so whatever is drawn costs no memory; it ends as an
// empty picture.
enum class TRecording { Keep, Discard };

class TEmfRecorder : public TCanvasDevice {
 public:
  // size: the picture in device pixels of the reference device.
  TEmfRecorder(TSize size, int dpiX, int dpiY, TRecording recording = TRecording::Keep);
  ~TEmfRecorder() override;

  // Ends the recording: the whole metafile's bytes. The recorder takes nothing more.
  std::vector<std::uint8_t> Finish();
  // The bytes the recording holds so far.
  std::size_t RecordedBytes() const;

  int PixelsPerInchX() const override { return dpiX_; }
  int PixelsPerInchY() const override { return dpiY_; }
  TSize SurfaceSize() const override { return size_; }

  void SelectPen(const TLogPen& pen) override;
  void SelectBrush(const TLogBrush& brush) override;
  void SelectFont(const TLogFont& font) override;
  void SetTextColor(TColor rgb) override;
  void SetBkColor(TColor rgb) override;
  void SetBkMode(int mode) override;
  void SetTextAlign(unsigned flags) override;
  void SetStretchBltMode(int mode) override;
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
  struct Impl;
  std::unique_ptr<Impl> d;
  TSize size_;
  int dpiX_, dpiY_;
};

// A canvas that records into a metafile. The metafile's Width and Height, set before,
// are the picture's size; freeing the canvas (or Close) ends the recording and stores
// the bytes in the metafile.
class TMetafileCanvas : public TCanvas {
 public:
  explicit TMetafileCanvas(TMetafile& metafile, int referenceDpi = ScreenPixelsPerInch(),
                           TRecording recording = TRecording::Keep);
  ~TMetafileCanvas() override;
  void Close();

 private:
  TMetafile* metafile_;
  std::unique_ptr<TEmfRecorder> recorder_;
};
