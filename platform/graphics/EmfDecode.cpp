// Reading the records of an enhanced metafile: framing checks and one decoder per record
// type, each reading its record through the bounded reader.
#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/graphics/Dib.h"
#include "platform/graphics/EmfRecords.h"

namespace emf {

namespace {

using Decoder = void (*)(const TRecordReader&, TRecordSink&);

// One row of the table that drives both naming and decoding. Decode finds the row by the record's
// type and calls its function with a reader bounded to that one record.
struct RecordInfo {
  std::uint32_t Type;
  const char* Name;
  Decoder Decode;  // nullptr: known by name, skipped
};

// A coordinate a record makes of two of its numbers (a position and an extent, a bitmap's
// height less a row), added in 64 bits; a result beyond the format's 32-bit coordinates is
// refused.
int Combine(const TRecordReader& r, std::int64_t a, std::int64_t b, const char* what) {
  std::int64_t v = a + b;
  if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
    r.Fail(std::string("the ") + what + " lies beyond the coordinate range");
  return static_cast<int>(v);
}

// A rectangle given as a position and an extent.
TRect ExtentRect(const TRecordReader& r, int x, int y, int cx, int cy, const char* what) {
  // A negative extent is kept: x = 100 with cx = -20 gives a right edge of 80, left of the left
  // edge.
  return {x, y, Combine(r, x, cx, what), Combine(r, y, cy, what)};
}

// One buffer per thread, shared by the polygon and polyline decoders to save an allocation per
// record. The pointer they hand to the sink is good only during that call, because the next such
// record overwrites it; a sink that keeps points must copy them.
std::vector<TPoint>& Scratch() {
  thread_local std::vector<TPoint> points;
  return points;
}

// Offsets count from the start of the record, whose first 8 bytes are its type and size, so the
// first field is at 8.
void DecodeSetBkMode(const TRecordReader& r, TRecordSink& s) { s.SetBkMode(r.I32(8)); }
void DecodeSetStretchMode(const TRecordReader& r, TRecordSink& s) { s.SetStretchBltMode(r.I32(8)); }
void DecodeSetTextAlign(const TRecordReader& r, TRecordSink& s) { s.SetTextAlign(r.U32(8)); }
// The colour takes the low three bytes; the mask drops the top byte, which is not part of the RGB
// value.
void DecodeSetTextColor(const TRecordReader& r, TRecordSink& s) { s.SetTextColor(static_cast<TColor>(r.U32(8) & 0xFFFFFF)); }
void DecodeSetBkColor(const TRecordReader& r, TRecordSink& s) { s.SetBkColor(static_cast<TColor>(r.U32(8) & 0xFFFFFF)); }
void DecodeMoveTo(const TRecordReader& r, TRecordSink& s) { s.MoveTo(r.I32(8), r.I32(12)); }
void DecodeLineTo(const TRecordReader& r, TRecordSink& s) { s.LineTo(r.I32(8), r.I32(12)); }
void DecodeIntersectClip(const TRecordReader& r, TRecordSink& s) { s.IntersectClipRect(r.RectAt(8)); }
void DecodeSaveDC(const TRecordReader&, TRecordSink& s) { s.SaveDC(); }
void DecodeRestoreDC(const TRecordReader& r, TRecordSink& s) { s.RestoreDC(r.I32(8)); }
// ObjectAt refuses an index outside the handle table, so the sink receives a stock object or a
// number within the table's range.
void DecodeSelectObject(const TRecordReader& r, TRecordSink& s) { s.SelectObject(r.ObjectAt(8)); }
void DecodeDeleteObject(const TRecordReader& r, TRecordSink& s) { s.DeleteObject(r.ObjectAt(8)); }
void DecodeRectangle(const TRecordReader& r, TRecordSink& s) { s.Rectangle(r.RectAt(8)); }
void DecodeEllipse(const TRecordReader& r, TRecordSink& s) { s.Ellipse(r.RectAt(8)); }

void DecodeCreatePen(const TRecordReader& r, TRecordSink& s) {
  TLogPen p;
  p.Style = r.U32(12);
  p.Width = r.I32(16);
  // The width is stored as a point, x at 16 and y at 20. Only x counts, which is why the colour
  // follows at 24.
  p.Color = static_cast<TColor>(r.U32(24) & 0xFFFFFF);
  // A negative width becomes 0, which the pen record defines as one pixel.
  if (p.Width < 0) p.Width = 0;
  s.CreatePen(r.ObjectAt(8), p);
}

void DecodeCreateBrush(const TRecordReader& r, TRecordSink& s) {
  TLogBrush b;
  b.Style = r.U32(12);
  b.Color = static_cast<TColor>(r.U32(16) & 0xFFFFFF);
  b.Hatch = r.U32(20);
  s.CreateBrush(r.ObjectAt(8), b);
}

void DecodeCreateFont(const TRecordReader& r, TRecordSink& s) {
  // The LOGFONT takes 92 bytes, 28 of numbers and flags and 64 of face name. Checking them
  // together refuses a truncated font even when its name ends early.
  r.Need(12 + 92, "LOGFONT");
  TLogFont f;
  f.Height = r.I32(12);
  f.Width = r.I32(16);
  f.Escapement = r.I32(20);
  f.Orientation = r.I32(24);
  f.Weight = r.I32(28);
  f.Italic = r.U8(32) != 0;
  f.Underline = r.U8(33) != 0;
  f.StrikeOut = r.U8(34) != 0;
  f.Charset = r.U8(35);
  f.PitchAndFamily = r.U8(39);
  // The name ends at its first zero unit or, if there is none, after the 32 units of the field.
  for (std::size_t i = 0; i < 32; ++i) {
    char16_t c = r.U16(40 + 2 * i);
    if (!c) break;
    f.FaceName.push_back(c);
  }
  s.CreateFont(r.ObjectAt(8), f);
}

// Short selects 16-bit coordinates, 4 bytes a point instead of 8. Both forms have the count at 24
// and the points from 28, so the second point starts at 32 in the short form and at 36 in the long
// one.
template <bool Short>
void DecodePoints(const TRecordReader& r, std::vector<TPoint>& out) {
  std::uint32_t count = r.U32(24);
  // Must come before the resize: it proves that the record really holds count points, so a false
  // count cannot demand a huge allocation.
  const std::uint8_t* p = r.Span(28, count, Short ? 4 : 8, "points");
  (void)p;
  out.resize(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    if constexpr (Short)
      out[i] = {r.I16(28 + 4 * i), r.I16(30 + 4 * i)};
    else
      out[i] = {r.I32(28 + 8 * i), r.I32(32 + 8 * i)};
  }
}

template <bool Short>
void DecodePolygon(const TRecordReader& r, TRecordSink& s) {
  auto& pts = Scratch();
  DecodePoints<Short>(r, pts);
  // A count of 0 still reaches the sink, as a polygon without points.
  s.Polygon(pts.data(), pts.size());
}

template <bool Short>
void DecodePolyline(const TRecordReader& r, TRecordSink& s) {
  auto& pts = Scratch();
  DecodePoints<Short>(r, pts);
  s.Polyline(pts.data(), pts.size());
}

void DecodeSelectClip(const TRecordReader& r, TRecordSink& s) {
  std::uint32_t cb = r.U32(8);
  std::uint32_t mode = r.U32(12);
  r.Span(16, cb, 1, "region data");
  std::optional<TRect> bounds;
  // The region data opens with a 32-byte header whose last 16 bytes are the bounding rectangle,
  // hence 16 + 16. The region is reduced to that rectangle. With fewer than 32 bytes there is
  // none, and bounds stays empty.
  if (cb >= 32) bounds = r.RectAt(16 + 16);
  s.SelectClip(mode, bounds);
}

// The bitmap of a transfer record, and its source rectangle counted from the top.
TDib TakeDib(const TRecordReader& r, std::uint32_t offBmi, std::uint32_t cbBmi,
             std::uint32_t offBits, std::uint32_t cbBits) {
  // Both blocks are checked against the record and then copied, so the TDib does not depend on the
  // metafile's bytes. Whether the bits suffice for the header's dimensions is not decided here;
  // DibToImage makes that test.
  const std::uint8_t* info = r.Span(offBmi, cbBmi, 1, "bitmap header");
  const std::uint8_t* bits = r.Span(offBits, cbBits, 1, "bitmap bits");
  TDib dib;
  dib.Info.assign(info, info + cbBmi);
  dib.Bits.assign(bits, bits + cbBits);
  return dib;
}

TRect SourceFromTop(const TRecordReader& r, const TDib& dib, int x, int y, int cx, int cy) {
  TDibFormat f;
  try {
    // ParseDibInfo knows nothing of records, so its exception is replaced by one that names the
    // record and its offset. Fail does not return, so f is used only after a successful parse.
    f = ParseDibInfo(dib.Info.data(), dib.Info.size());
  } catch (const EInvalidGraphic&) {
    r.Fail("bitmap header is not valid");
  }
  // For bottom-up rows y is measured from the bottom edge, so the top is Height - y - cy: with
  // height 100, y = 10 and cy = 30 it is row 60. Widening y first keeps the negation from
  // overflowing.
  int top = f.TopDown ? y : Combine(r, f.Height, -std::int64_t(y) - cy, "source rectangle");
  return ExtentRect(r, x, top, cx, cy, "source rectangle");
}

void DecodeStretchDIBits(const TRecordReader& r, TRecordSink& s) {
  r.Need(kStretchDibFixed, "record");
  TDib dib = TakeDib(r, r.U32(48), r.U32(52), r.U32(56), r.U32(60));
  // The destination's position and extent lie apart in this record: the position at 24, the extent
  // after the raster operation at 72.
  TRect dest = ExtentRect(r, r.I32(24), r.I32(28), r.I32(72), r.I32(76), "destination rectangle");
  TRect src = SourceFromTop(r, dib, r.I32(32), r.I32(36), r.I32(40), r.I32(44));
  s.StretchDIBits(dest, src, dib, r.U32(68));
}

// Stretch selects the longer record, which adds the source extent at 100 and 104; up to there the
// two layouts agree.
template <bool Stretch>
void DecodeBlt(const TRecordReader& r, TRecordSink& s) {
  r.Need(Stretch ? kStretchBltFixed : kBitBltFixed, "record");
  TRect dest = ExtentRect(r, r.I32(24), r.I32(28), r.I32(32), r.I32(36), "destination rectangle");
  std::uint32_t rop = r.U32(40);
  std::uint32_t cbBmi = r.U32(88);
  // Without a bitmap header there is no source to parse, so the transfer becomes a fill of the
  // destination. TakeDib and the source rectangle must not be reached, since ParseDibInfo refuses
  // an empty block.
  if (cbBmi == 0) {
    s.PatternFill(dest, rop);
    return;
  }
  TDib dib = TakeDib(r, r.U32(84), cbBmi, r.U32(92), r.U32(96));
  // A plain BitBlt does not scale and stores no source extent, so the destination's is used.
  int cx = Stretch ? r.I32(100) : dest.Width();
  int cy = Stretch ? r.I32(104) : dest.Height();
  TRect src = SourceFromTop(r, dib, r.I32(44), r.I32(48), cx, cy);
  s.StretchDIBits(dest, src, dib, rop);
}

template <bool Wide>
void DecodeText(const TRecordReader& r, TRecordSink& s) {
  // The shortest form has no rectangle, so 76 - 16 = 60 bytes must exist. When there is a
  // rectangle, the reads at 56 and 72 check their own bounds.
  r.Need(kTextRecordFixed - 16, "record");
  int x = r.I32(36), y = r.I32(40);
  std::uint32_t count = r.U32(44);
  std::uint32_t offString = r.U32(48);
  unsigned options = r.U32(52);
  // With ETO_NO_RECT the rectangle is left out and the spacing offset moves up.
  bool noRect = options & ETO_NO_RECT;
  TRect rect = noRect ? TRect{} : r.RectAt(56);
  std::uint32_t offDx = noRect ? r.U32(56) : r.U32(72);
  const std::uint8_t* str = r.Span(offString, count, Wide ? 2 : 1, "string");
  // Kept between records to reuse their memory. As with Scratch, the sink may use the text and the
  // advances only during the call.
  thread_local std::u16string text;
  thread_local std::vector<int> dx;
  text.resize(count);
  for (std::uint32_t i = 0; i < count; ++i)
    text[i] = Wide ? static_cast<char16_t>(str[2 * i] | (str[2 * i + 1] << 8)) : static_cast<char16_t>(str[i]);
  const int* dxp = nullptr;
  // An offset of 0 means that no spacing was given, and the sink then gets nullptr instead of
  // advances.
  if (offDx != 0 && count > 0) {
    // With ETO_PDY each character has a pair of horizontal and vertical advances, 8 bytes. Only
    // the horizontal one is read: three characters at offset 100 take the values at 100, 108 and
    // 116.
    std::size_t step = (options & ETO_PDY) ? 8 : 4;
    r.Span(offDx, count, step, "spacing array");
    dx.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) dx[i] = r.I32(offDx + step * i);
    dxp = dx.data();
  }
  // A rectangle may be stored without being asked for; it is passed on only when the options use
  // it for filling or clipping.
  bool hasRect = !noRect && (options & (ETO_OPAQUE | ETO_CLIPPED));
  // Both layout flags are removed because they no longer describe what is passed: dx now holds one
  // value per character, and a missing rectangle shows as nullptr.
  s.ExtTextOut(x, y, options & ~(ETO_PDY | ETO_NO_RECT), hasRect ? &rect : nullptr, text, dxp);
}

// A row with nullptr still gives its type a name for error messages, but Decode reports such a
// record to Skipped. The header and EMR_EOF rows serve for naming alone, as Walk and Decode deal
// with those types before any lookup.
constexpr RecordInfo kRecords[] = {
    {EMR_HEADER, "EMR_HEADER", nullptr},
    {EMR_POLYGON, "EMR_POLYGON", DecodePolygon<false>},
    {EMR_POLYLINE, "EMR_POLYLINE", DecodePolyline<false>},
    {EMR_SETWINDOWEXTEX, "EMR_SETWINDOWEXTEX", nullptr},
    {EMR_SETWINDOWORGEX, "EMR_SETWINDOWORGEX", nullptr},
    {EMR_SETVIEWPORTEXTEX, "EMR_SETVIEWPORTEXTEX", nullptr},
    {EMR_SETVIEWPORTORGEX, "EMR_SETVIEWPORTORGEX", nullptr},
    {EMR_EOF, "EMR_EOF", nullptr},
    {EMR_SETMAPMODE, "EMR_SETMAPMODE", nullptr},
    {EMR_SETBKMODE, "EMR_SETBKMODE", DecodeSetBkMode},
    {EMR_SETPOLYFILLMODE, "EMR_SETPOLYFILLMODE", nullptr},
    {EMR_SETROP2, "EMR_SETROP2", nullptr},
    {EMR_SETSTRETCHBLTMODE, "EMR_SETSTRETCHBLTMODE", DecodeSetStretchMode},
    {EMR_SETTEXTALIGN, "EMR_SETTEXTALIGN", DecodeSetTextAlign},
    {EMR_SETTEXTCOLOR, "EMR_SETTEXTCOLOR", DecodeSetTextColor},
    {EMR_SETBKCOLOR, "EMR_SETBKCOLOR", DecodeSetBkColor},
    {EMR_MOVETOEX, "EMR_MOVETOEX", DecodeMoveTo},
    {EMR_INTERSECTCLIPRECT, "EMR_INTERSECTCLIPRECT", DecodeIntersectClip},
    {EMR_SAVEDC, "EMR_SAVEDC", DecodeSaveDC},
    {EMR_RESTOREDC, "EMR_RESTOREDC", DecodeRestoreDC},
    {EMR_SELECTOBJECT, "EMR_SELECTOBJECT", DecodeSelectObject},
    {EMR_CREATEPEN, "EMR_CREATEPEN", DecodeCreatePen},
    {EMR_CREATEBRUSHINDIRECT, "EMR_CREATEBRUSHINDIRECT", DecodeCreateBrush},
    {EMR_DELETEOBJECT, "EMR_DELETEOBJECT", DecodeDeleteObject},
    {EMR_ELLIPSE, "EMR_ELLIPSE", DecodeEllipse},
    {EMR_RECTANGLE, "EMR_RECTANGLE", DecodeRectangle},
    {EMR_LINETO, "EMR_LINETO", DecodeLineTo},
    {EMR_GDICOMMENT, "EMR_GDICOMMENT", nullptr},
    {EMR_EXTSELECTCLIPRGN, "EMR_EXTSELECTCLIPRGN", DecodeSelectClip},
    {EMR_BITBLT, "EMR_BITBLT", DecodeBlt<false>},
    {EMR_STRETCHBLT, "EMR_STRETCHBLT", DecodeBlt<true>},
    {EMR_STRETCHDIBITS, "EMR_STRETCHDIBITS", DecodeStretchDIBits},
    {EMR_EXTCREATEFONTINDIRECTW, "EMR_EXTCREATEFONTINDIRECTW", DecodeCreateFont},
    {EMR_EXTTEXTOUTA, "EMR_EXTTEXTOUTA", DecodeText<false>},
    {EMR_EXTTEXTOUTW, "EMR_EXTTEXTOUTW", DecodeText<true>},
    {EMR_POLYGON16, "EMR_POLYGON16", DecodePolygon<true>},
    {EMR_POLYLINE16, "EMR_POLYLINE16", DecodePolyline<true>},
};
// One row per value of RecordType.
static_assert(std::size(kRecords) == 37);

// Size of the lookup array, above the highest type in the table (87). A row with a type of 128 or
// more would stop the build, because the index is filled in a constant expression.
constexpr std::uint32_t kMaxType = 128;
// Turns the table into an array addressed by type, so a lookup needs no search. Types without a
// row keep nullptr.
constexpr std::array<const RecordInfo*, kMaxType> BuildIndex() {
  std::array<const RecordInfo*, kMaxType> index{};
  for (const RecordInfo& r : kRecords) index[r.Type] = &r;
  return index;
}
constexpr auto kIndex = BuildIndex();

// The type comes from the file, so it is compared with the array's size before it is used as an
// index.
const RecordInfo* Find(std::uint32_t type) { return type < kMaxType ? kIndex[type] : nullptr; }

std::uint32_t Load32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
         (std::uint32_t(p[3]) << 24);
}

// Walks the records of the bytes: fn(type, size, index, offset) for every record after
// the header; stops after EMR_EOF or at the header's byte count.
template <class Fn>
TEmfHeader Walk(const std::uint8_t* data, std::size_t size, Fn&& fn) {
  // The walk trusts the header's byte count only after comparing it with the real size. From then
  // on end is the limit, and bytes after it are ignored.
  TEmfHeader h = TMetafile::ParseHeader(data, size);
  if (h.Bytes > size) throw EInvalidMetafile(0, 0, "the header claims more bytes than there are");
  std::size_t end = h.Bytes;
  std::size_t pos = h.Size;
  if (pos > end) throw EInvalidMetafile(0, 0, "the header record is longer than the metafile");
  // The header itself is record 0.
  std::uint32_t index = 1;
  while (pos < end) {
    if (end - pos < 8) throw EInvalidMetafile(index, pos, "a record is cut short");
    std::uint32_t type = Load32(data + pos);
    std::uint32_t rsize = Load32(data + pos + 4);
    // The minimum of 8 covers the type and size fields and also guarantees progress: a size of 0
    // would leave pos where it is and loop forever.
    if (rsize < 8 || rsize % 4 != 0) throw EInvalidMetafile(index, pos, "a record has an invalid size");
    // Comparing with the remainder avoids the sum pos + rsize. A record that passes lies wholly
    // inside the metafile before fn sees it.
    if (rsize > end - pos) throw EInvalidMetafile(index, pos, "a record claims more bytes than remain");
    if (type == EMR_HEADER) throw EInvalidMetafile(index, pos, "a second header record");
    // fn ends the walk by returning false, and records after that point are not checked. If it
    // never does, the walk ends when the last record reaches end exactly.
    if (!fn(type, rsize, index, pos)) break;
    pos += rsize;
    ++index;
  }
  return h;
}

}  // namespace

std::string RecordName(std::uint32_t type) {
  if (const RecordInfo* r = Find(type)) return r->Name;
  return "EMR_" + std::to_string(type);
}

// The message joins the place and the reason, for example "(record 5 at offset 240: EMR_LINETO: a
// field lies beyond its record)"; the members keep the same parts for callers that need them
// separately.
EInvalidMetafile::EInvalidMetafile(std::uint32_t record, std::size_t offset, const std::string& reason)
    : EInvalidGraphic(std::string(kInvalidMetafile) + " (record " + std::to_string(record) +
                      " at offset " + std::to_string(offset) + ": " + reason + ")"),
      RecordIndex(record),
      Offset(offset),
      Reason(reason) {}

std::uint32_t TRecordReader::U32(std::size_t at) const {
  // The first comparison keeps size_ - at from wrapping below zero. In a 16-byte record, at = 14
  // leaves 2 bytes and is refused.
  if (at > size_ || size_ - at < 4) Fail("a field lies beyond its record");
  return Load32(data_ + at);
}
std::uint16_t TRecordReader::U16(std::size_t at) const {
  if (at > size_ || size_ - at < 2) Fail("a field lies beyond its record");
  return static_cast<std::uint16_t>(data_[at] | (data_[at + 1] << 8));
}
std::uint8_t TRecordReader::U8(std::size_t at) const {
  if (at >= size_) Fail("a field lies beyond its record");
  return data_[at];
}
// A value with the top bit set names a stock object and skips the table range. Otherwise index 0
// is refused and the rest must be below the header's handle count: with 3 handles, 1 and 2 pass.
// Whether that slot holds an object is for the sink to know.
std::uint32_t TRecordReader::ObjectAt(std::size_t at) const {
  std::uint32_t i = U32(at);
  if (!(i & kStockFlag) && (i == 0 || i >= handles_)) Fail("an object index beyond the handle table");
  return i;
}
void TRecordReader::Need(std::size_t bytes, const char* what) const {
  if (size_ < bytes) Fail(std::string("the ") + what + " is cut short");
}
// Returns a pointer into the metafile's own bytes, valid as long as they are. With a count of 0 it
// may point just past the record, so it must not be read then.
const std::uint8_t* TRecordReader::Span(std::size_t at, std::uint64_t count, std::size_t itemSize,
                                        const char* what) const {
  std::uint64_t bytes = count * itemSize;  // count < 2^32, itemSize small: no overflow
  if (at > size_ || bytes > size_ - at) Fail(std::string("the ") + what + " reaches beyond its record");
  return data_ + at;
}
// Type() reads through U32, which calls Fail on a record shorter than 4 bytes. Walk's minimum of 8
// keeps the two from calling each other without end, so a reader must not be built on less.
void TRecordReader::Fail(const std::string& reason) const {
  throw EInvalidMetafile(index_, offset_, RecordName(Type()) + ": " + reason);
}

// Looks at sizes alone and decodes nothing, so bytes that pass here can still be refused by Decode
// for a bad field inside a record.
void CheckFraming(const std::uint8_t* data, std::size_t size) {
  Walk(data, size, [](std::uint32_t type, std::uint32_t, std::uint32_t, std::size_t) {
    return type != EMR_EOF;
  });
}

// The header is parsed here first because the sink must have it before any record and the readers
// need its handle count. Framing is checked as the walk proceeds, so when a fault is thrown the
// sink has already received the records before it.
void Decode(const std::uint8_t* data, std::size_t size, TRecordSink& sink) {
  TEmfHeader header = TMetafile::ParseHeader(data, size);
  sink.Header(header);
  Walk(data, size, [&](std::uint32_t type, std::uint32_t rsize, std::uint32_t index, std::size_t pos) {
    if (type == EMR_EOF) return false;
    // Comes before the decoder runs, so a sink that throws while handling the record already knows
    // its index and offset.
    sink.Begin(index, pos);
    const RecordInfo* info = Find(type);
    if (info && info->Decode) {
      // The reader starts at the record and ends with it, so an offset inside the record cannot
      // reach its neighbours.
      TRecordReader reader(data + pos, rsize, index, pos, header.Handles);
      info->Decode(reader, sink);
    } else {
      sink.Skipped(type, rsize);
    }
    return true;
  });
}

}  // namespace emf
