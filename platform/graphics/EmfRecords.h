#pragma once
// The records of the public enhanced-metafile format that the recorder writes and the
// player reads, the stock objects, and the decoder that walks a metafile's records.
// Every read is bounded: a record must be at least 8 bytes, a multiple of 4 and within
// what is left; every count and offset inside a record must stay inside it; a coordinate
// made of two of a record's numbers (a position plus an extent) is added in 64 bits and
// must fit the format's 32-bit coordinates. The rule for every such fault is to refuse:
// EInvalidMetafile names the record, its offset and what was wrong. Record types the
// decoder does not know are skipped by their size. Numbers that are merely far out of
// range but well-formed (coordinates, font sizes, pen widths) are the player's to clamp
// (MetafilePlayer.cpp).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/graphics/Device.h"
#include "platform/graphics/Metafile.h"

namespace emf {

enum RecordType : std::uint32_t {
  EMR_HEADER = 1, EMR_POLYGON = 3, EMR_POLYLINE = 4, EMR_SETWINDOWEXTEX = 9,
  EMR_SETWINDOWORGEX = 10, EMR_SETVIEWPORTEXTEX = 11, EMR_SETVIEWPORTORGEX = 12, EMR_EOF = 14,
  EMR_SETMAPMODE = 17, EMR_SETBKMODE = 18, EMR_SETPOLYFILLMODE = 19, EMR_SETROP2 = 20,
  EMR_SETSTRETCHBLTMODE = 21, EMR_SETTEXTALIGN = 22, EMR_SETTEXTCOLOR = 24, EMR_SETBKCOLOR = 25,
  EMR_MOVETOEX = 27, EMR_INTERSECTCLIPRECT = 30, EMR_SAVEDC = 33, EMR_RESTOREDC = 34,
  EMR_SELECTOBJECT = 37, EMR_CREATEPEN = 38, EMR_CREATEBRUSHINDIRECT = 39, EMR_DELETEOBJECT = 40,
  EMR_ELLIPSE = 42, EMR_RECTANGLE = 43, EMR_LINETO = 54, EMR_GDICOMMENT = 70,
  EMR_EXTSELECTCLIPRGN = 75, EMR_BITBLT = 76, EMR_STRETCHBLT = 77, EMR_STRETCHDIBITS = 81,
  EMR_EXTCREATEFONTINDIRECTW = 82, EMR_EXTTEXTOUTA = 83, EMR_EXTTEXTOUTW = 84,
  EMR_POLYGON16 = 86, EMR_POLYLINE16 = 87,
};

// Stock objects: an object index with the top bit set.
inline constexpr std::uint32_t kStockFlag = 0x80000000u;
inline constexpr std::uint32_t WHITE_BRUSH = kStockFlag | 0;
inline constexpr std::uint32_t BLACK_BRUSH = kStockFlag | 4;
inline constexpr std::uint32_t NULL_BRUSH = kStockFlag | 5;
inline constexpr std::uint32_t WHITE_PEN = kStockFlag | 6;
inline constexpr std::uint32_t BLACK_PEN = kStockFlag | 7;
inline constexpr std::uint32_t NULL_PEN = kStockFlag | 8;
inline constexpr std::uint32_t SYSTEM_FONT = kStockFlag | 13;
inline constexpr std::uint32_t DEFAULT_GUI_FONT = kStockFlag | 17;

inline constexpr std::uint32_t RGN_AND = 1;
inline constexpr std::uint32_t RGN_COPY = 5;

inline constexpr std::uint32_t kHeaderSize = 108;      // with both header extensions
inline constexpr std::uint32_t kFontRecordSize = 332;  // LOGFONTW and its panose block
inline constexpr std::uint32_t kTextRecordFixed = 76;  // EMR_EXTTEXTOUTW before its string
inline constexpr std::uint32_t kStretchDibFixed = 80;
inline constexpr std::uint32_t kBitBltFixed = 100;
inline constexpr std::uint32_t kStretchBltFixed = 108;
// Objects a player keeps at once; the header's handle count is a 16-bit value anyway.
inline constexpr std::uint32_t kMaxHandles = 65535;
// Nesting of saved states a player follows.
inline constexpr std::size_t kMaxSaveDepth = 256;

// The name of a record type ("EMR_RECTANGLE"), or "EMR_<number>".
std::string RecordName(std::uint32_t type);

// Raised for any fault in a metafile's records.
class EInvalidMetafile : public EInvalidGraphic {
 public:
  EInvalidMetafile(std::uint32_t record, std::size_t offset, const std::string& reason);
  std::uint32_t RecordIndex;
  std::size_t Offset;
  std::string Reason;
};

// One record, read through bounds-checked accessors.
class TRecordReader {
 public:
  TRecordReader(const std::uint8_t* data, std::uint32_t size, std::uint32_t index, std::size_t offset,
                std::uint32_t handles)
      : data_(data), size_(size), index_(index), offset_(offset), handles_(handles) {}
  std::uint32_t Type() const { return U32(0); }
  std::uint32_t Size() const { return size_; }
  std::uint32_t Index() const { return index_; }
  std::uint32_t U32(std::size_t at) const;
  std::int32_t I32(std::size_t at) const { return static_cast<std::int32_t>(U32(at)); }
  std::uint16_t U16(std::size_t at) const;
  std::int16_t I16(std::size_t at) const { return static_cast<std::int16_t>(U16(at)); }
  std::uint8_t U8(std::size_t at) const;
  TRect RectAt(std::size_t at) const { return {I32(at), I32(at + 4), I32(at + 8), I32(at + 12)}; }
  // count items of itemSize bytes from at, all inside the record (or refuse).
  const std::uint8_t* Span(std::size_t at, std::uint64_t count, std::size_t itemSize, const char* what) const;
  void Need(std::size_t bytes, const char* what) const;
  // An object index at that field: a stock object, or within the header's handle table.
  std::uint32_t ObjectAt(std::size_t at) const;
  [[noreturn]] void Fail(const std::string& reason) const;

 private:
  const std::uint8_t* data_;
  std::uint32_t size_;
  std::uint32_t index_;
  std::size_t offset_;
  std::uint32_t handles_;
};

// What the decoder hands on, in the metafile's logical units.
class TRecordSink {
 public:
  virtual ~TRecordSink() = default;
  virtual void Header(const TEmfHeader& header) {}
  // Told before each record after the header, so a sink can name it in its errors.
  virtual void Begin(std::uint32_t index, std::size_t offset) {}
  virtual void CreatePen(std::uint32_t index, const TLogPen& pen) = 0;
  virtual void CreateBrush(std::uint32_t index, const TLogBrush& brush) = 0;
  virtual void CreateFont(std::uint32_t index, const TLogFont& font) = 0;
  virtual void SelectObject(std::uint32_t index) = 0;
  virtual void DeleteObject(std::uint32_t index) = 0;
  virtual void SetTextColor(TColor rgb) = 0;
  virtual void SetBkColor(TColor rgb) = 0;
  virtual void SetBkMode(int mode) = 0;
  virtual void SetTextAlign(unsigned flags) = 0;
  virtual void SetStretchBltMode(int mode) = 0;
  virtual void SaveDC() = 0;
  virtual void RestoreDC(int relative) = 0;
  virtual void IntersectClipRect(const TRect& r) = 0;
  // mode RGN_COPY without a rectangle removes the clip.
  virtual void SelectClip(std::uint32_t mode, const std::optional<TRect>& bounds) = 0;
  virtual void MoveTo(int x, int y) = 0;
  virtual void LineTo(int x, int y) = 0;
  virtual void Rectangle(const TRect& r) = 0;
  virtual void Ellipse(const TRect& r) = 0;
  virtual void Polygon(const TPoint* points, std::size_t count) = 0;
  virtual void Polyline(const TPoint* points, std::size_t count) = 0;
  // A transfer without a source bitmap: the brush (PATCOPY), black or white.
  virtual void PatternFill(const TRect& r, std::uint32_t rop) = 0;
  virtual void ExtTextOut(int x, int y, unsigned options, const TRect* rect,
                          std::u16string_view text, const int* dx) = 0;
  // source in the bitmap's pixels, rows counted from the top.
  virtual void StretchDIBits(const TRect& dest, const TRect& source, const TDib& dib,
                             std::uint32_t rop) = 0;
  virtual void Skipped(std::uint32_t type, std::uint32_t size) {}
};

// Checks the record framing of whole metafile bytes (sizes, the header's byte count);
// used when a metafile is loaded.
void CheckFraming(const std::uint8_t* data, std::size_t size);
// Decodes every record of valid metafile bytes into the sink, in order, up to EMR_EOF.
void Decode(const std::uint8_t* data, std::size_t size, TRecordSink& sink);

}  // namespace emf
