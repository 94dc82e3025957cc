/*
 * Turns drawing calls into enhanced-metafile records, appended to one growing buffer behind a
 * header that Finish completes. The recorder remembers what the recording has selected, so a
 * repeated choice writes nothing, and it reuses live pens, brushes and fonts by their handle.
 * Saved states copy that memory, which keeps it in step with what a reader of the records will
 * have selected. The canvas creates the recorder from the metafile's size and makes it its device.
 * Close takes the finished bytes and stores them in the metafile, so the metafile has to outlive
 * the canvas.
 */
#include "MetafileCanvas.h"

#include <bit>
#include <cstring>

#include "platform/graphics/Dib.h"
#include "platform/graphics/EmfRecords.h"
#include "platform/graphics/FontCache.h"
#include "platform/graphics/Metafile.h"
#include "platform/rtl/Rounding.h"

static_assert(std::endian::native == std::endian::little,
              "the recorder stores its little-endian fields straight from memory");

using namespace emf;

namespace {

// Drawing objects kept alive per kind: a page that switches between a few fonts, pens
// and brushes selects them again by handle instead of creating them anew.
constexpr int kLivePerKind = 4;

enum class Kind { None, Pen, Brush, Font };

// One entry of the handle table; its index in the vector is the handle written into the records. K
// tells which of the three values counts, and None marks an entry free for reuse.
struct Object {
  Kind K = Kind::None;
  TLogPen Pen;
  TLogBrush Brush;
  TLogFont Font;
  std::uint64_t LastUse = 0;
};

// What the recording has selected. Nothing is taken for known at the start: readers
// differ in the state they begin with, so the first choice of each is always written.
constexpr TColor kUnset = -1;
// The Known flags are separate from the values because a first request may equal a
// default-constructed value and must still be written. SaveState copies the whole struct, handles
// included.
struct Selection {
  std::uint32_t Pen = 0;
  std::uint32_t Brush = 0;
  std::uint32_t Font = 0;
  TLogPen PenValue;
  TLogBrush BrushValue;
  TLogFont FontValue;
  bool PenKnown = false;
  bool BrushKnown = false;
  bool FontKnown = false;
  TColor TextColor = kUnset;
  TColor BkColor = kUnset;
  int BkMode = -1;
  unsigned TextAlign = ~0u;
  int StretchMode = -1;
};

}  // namespace

struct TEmfRecorder::Impl {
  // The records are written into buf's first `used` bytes. The buffer grows in large
  // zero-filled steps, so a record's fields left unwritten are already zero without
  // clearing every record on its own.
  std::vector<std::uint8_t> buf;
  std::size_t used = 0;
  // Discarding: each record is written over the one before it, just after the header.
  bool discard = false;
  std::uint32_t records = 0;
  std::vector<Object> objects{1};  // index 0 is reserved for the metafile itself
  std::uint64_t clock = 0;
  Selection cur;
  std::vector<Selection> saved;
  TPoint pos;
  bool posKnown = true;  // a device context starts at (0, 0)
  // The font entry used for measuring. It is reset whenever the current font may have changed, by
  // SelectFont and RestoreState.
  TFontEntryRef font;
  std::vector<int> dx;
  float textScaleX = 0, textScaleY = 0;

  // Reserves n bytes and returns where they start. The pointer holds until the next call, because
  // a resize may move the buffer, so a caller fills one record before starting another. With 16384
  // bytes of which 16000 are used, a record of 1000 doubles the buffer to 32768; a record too big
  // for the doubled size gets exactly the room it needs.
  std::uint8_t* Grow(std::size_t n) {
    // The header stays out of the overwriting, since Finish still writes its totals into it.
    if (discard && used > kHeaderSize) used = kHeaderSize;
    const std::size_t at = used;
    if (buf.size() - at < n) buf.resize(std::max(buf.size() * 2, at + n));
    used = at + n;
    return buf.data() + at;
  }
  // Copies through memcpy because p is a plain byte position, with no promise of alignment.
  static void Put(std::uint8_t* p, std::uint32_t v) { std::memcpy(p, &v, 4); }
  static void Put(std::uint8_t* p, std::int32_t v) { std::memcpy(p, &v, 4); }
  static void PutRect(std::uint8_t* p, const TRect& r) {
    Put(p, r.Left);
    Put(p + 4, r.Top);
    Put(p + 8, r.Right);
    Put(p + 12, r.Bottom);
  }
  // A fixed-size record: type and size filled in, the rest zero.
  std::uint8_t* Record(std::uint32_t type, std::uint32_t size) {
    std::uint8_t* p = Grow(size);
    Put(p, type);
    Put(p + 4, size);
    ++records;
    return p;
  }
  void Simple(std::uint32_t type, std::uint32_t value) { Put(Record(type, 12) + 8, value); }

  // Tells whether the current or a saved selection still uses the handle. Saved ones count because
  // RestoreState makes them current again without creating the object anew, so a deleted handle
  // would then name nothing.
  bool Pinned(std::uint32_t index) const {
    auto holds = [index](const Selection& s) { return s.Pen == index || s.Brush == index || s.Font == index; };
    if (holds(cur)) return true;
    for (const Selection& s : saved)
      if (holds(s)) return true;
    return false;
  }

  // A slot for a new object of kind k: a free one, or the least recently used of that
  // kind once kLivePerKind are alive (deleted first), or a new one.
  std::uint32_t Slot(Kind k) {
    int live = 0;
    std::uint32_t lru = 0, free = 0;
    for (std::uint32_t i = 1; i < objects.size(); ++i) {
      const Object& o = objects[i];
      if (o.K == Kind::None) {
        if (!free) free = i;
      } else if (o.K == k) {
        ++live;
        // A pinned object counts as live but is no candidate for deletion. Among the others the
        // smallest LastUse wins, and lru stays 0 if there is none.
        if (!Pinned(i) && (!lru || o.LastUse < objects[lru].LastUse)) lru = i;
      }
    }
    // If the four live objects of a kind are all pinned, lru is 0 and the kind grows past four
    // instead of losing one that is still needed.
    if (live >= kLivePerKind && lru) {
      Simple(EMR_DELETEOBJECT, lru);
      // The caller fills the entry in again; until then it must not match a search for the old
      // value.
      objects[lru] = Object{};
      return lru;
    }
    if (free) return free;
    // This may move the table, so callers index into it afresh afterwards and keep no reference
    // across the call.
    objects.emplace_back();
    return static_cast<std::uint32_t>(objects.size() - 1);
  }

  template <class Match>
  std::uint32_t FindLive(Kind k, Match&& match) {
    // The search starts at 1 because index 0 is reserved, which leaves 0 free to mean that nothing
    // matched.
    for (std::uint32_t i = 1; i < objects.size(); ++i)
      if (objects[i].K == k && match(objects[i])) return i;
    return 0;
  }

  // Writes the selection and, for an object of the table, stamps it as the latest used. Stock
  // handles carry kStockFlag and have no entry to stamp.
  void Select(std::uint32_t index) {
    Simple(EMR_SELECTOBJECT, index);
    if (!(index & kStockFlag)) objects[index].LastUse = ++clock;
  }

  // Writes a point list in the 16-bit record type if every coordinate fits, else in the 32-bit
  // one. Three small points take 28 + 4 * 3 = 40 bytes; a single coordinate of 40000 among them
  // makes it 28 + 8 * 3 = 52.
  void Points(std::uint32_t type16, std::uint32_t type32,
                   const TPoint* pts, std::size_t n) {
    // The bounds start from the first point, so an empty list has to leave before it is read.
    if (n == 0) return;
    TRect b{pts[0].X, pts[0].Y, pts[0].X, pts[0].Y};
    bool fits16 = true;
    for (std::size_t i = 0; i < n; ++i) {
      b.Left = std::min(b.Left, pts[i].X);
      b.Top = std::min(b.Top, pts[i].Y);
      b.Right = std::max(b.Right, pts[i].X);
      b.Bottom = std::max(b.Bottom, pts[i].Y);
      fits16 = fits16 && pts[i].X >= -32768 && pts[i].X <= 32767 && pts[i].Y >= -32768 && pts[i].Y <= 32767;
    }
    std::size_t item = fits16 ? 4 : 8;
    std::uint8_t* p = Record(fits16 ? type16 : type32, static_cast<std::uint32_t>(28 + item * n));
    PutRect(p + 8, b);
    Put(p + 24, static_cast<std::uint32_t>(n));
    for (std::size_t i = 0; i < n; ++i) {
      if (fits16) {
        std::int16_t xy[2] = {static_cast<std::int16_t>(pts[i].X), static_cast<std::int16_t>(pts[i].Y)};
        std::memcpy(p + 28 + 4 * i, xy, 4);
      } else {
        Put(p + 28 + 8 * i, pts[i].X);
        Put(p + 32 + 8 * i, pts[i].Y);
      }
    }
  }

  void WriteFont(std::uint32_t index, const TLogFont& f) {
    std::uint8_t* p = Record(EMR_EXTCREATEFONTINDIRECTW, kFontRecordSize);
    Put(p + 8, index);
    Put(p + 12, f.Height);
    Put(p + 16, f.Width);
    Put(p + 20, f.Escapement);
    Put(p + 24, f.Orientation);
    Put(p + 28, f.Weight);
    p[32] = f.Italic;
    p[33] = f.Underline;
    p[34] = f.StrikeOut;
    p[35] = f.Charset;
    p[36] = 0;  // OUT_DEFAULT_PRECIS
    p[37] = 0;  // CLIP_DEFAULT_PRECIS
    p[38] = 0;  // DEFAULT_QUALITY
    p[39] = f.PitchAndFamily;
    // The face name has a field of 32 units, from byte 40 to byte 104. At most 31 are copied,
    // which leaves one for the terminating zero.
    std::size_t n = std::min<std::size_t>(f.FaceName.size(), 31);
    std::memcpy(p + 40, f.FaceName.data(), n * 2);
    // The full name repeats the face name; style, version and panose stay zero.
    std::memcpy(p + 104, f.FaceName.data(), n * 2);
  }
};

// Writes the header at once, so that the records that follow start behind it. A resolution of zero
// or less is taken as 96, which also keeps the divisions below from dividing by zero.
TEmfRecorder::TEmfRecorder(TSize size, int dpiX, int dpiY, TRecording recording)
    : d(std::make_unique<Impl>()), size_(size), dpiX_(dpiX > 0 ? dpiX : 96), dpiY_(dpiY > 0 ? dpiY : 96) {
  d->buf.resize(16 * 1024);
  std::uint8_t* p = d->Record(EMR_HEADER, kHeaderSize);
  d->discard = recording == TRecording::Discard;
  // The bounds include their far edge, hence the - 1; SetBytes adds it back when it derives the
  // size.
  Impl::PutRect(p + 8, {0, 0, size.cx - 1, size.cy - 1});
  // The frame is the same picture in hundredths of a millimetre, 2540 to the inch: 794 pixels at
  // 96 per inch give 21007.9, stored as 21008.
  Impl::PutRect(p + 24, {0, 0, static_cast<int>(RoundHalfEven(size.cx * 2540.0L / dpiX_)),
                         static_cast<int>(RoundHalfEven(size.cy * 2540.0L / dpiY_))});
  Impl::Put(p + 40, kEmfSignature);
  Impl::Put(p + 44, std::uint32_t{0x10000});
  // Bytes, records and handles are filled in by Finish.
  // The reference device: 10 inches of it, so that its pixels per millimetre are exact.
  Impl::Put(p + 72, dpiX_ * 10);
  Impl::Put(p + 76, dpiY_ * 10);
  // The same 10 inches in millimetres, and below in micrometres. At 96 per inch that is 960 pixels
  // on 254 mm.
  Impl::Put(p + 80, 254);
  Impl::Put(p + 84, 254);
  Impl::Put(p + 100, 254000);
  Impl::Put(p + 104, 254000);
  // Hundredths of a millimetre per pixel, which ExtTextOut copies into each text record; about
  // 26.46 at 96 per inch.
  d->textScaleX = 2540.0f / dpiX_;
  d->textScaleY = 2540.0f / dpiY_;
}

TEmfRecorder::~TEmfRecorder() = default;

std::size_t TEmfRecorder::RecordedBytes() const { return d->used; }

// Closes the recording. The end-of-file record comes before the header's totals because it counts
// in both the length and the number of records.
std::vector<std::uint8_t> TEmfRecorder::Finish() {
  if (d->discard) d->records = 1;  // the header; the end of file follows it at once
  std::uint8_t* p = d->Record(EMR_EOF, 20);
  Impl::Put(p + 12, std::uint32_t{16});
  // The last field of the end-of-file record repeats the record's own size, 20.
  Impl::Put(p + 16, std::uint32_t{20});
  // Cuts off the spare room that Grow left, as the length in the header must equal the number of
  // bytes handed out.
  d->buf.resize(d->used);
  std::uint8_t* h = d->buf.data();
  Impl::Put(h + 48, static_cast<std::uint32_t>(d->buf.size()));
  Impl::Put(h + 52, d->records);
  // The count includes the reserved index 0, so it is one above the highest handle: five objects
  // use 1 to 5 and give 6. The player refuses an index that is not below this number.
  std::uint16_t handles = static_cast<std::uint16_t>(std::min<std::size_t>(d->objects.size(), kMaxHandles));
  std::memcpy(h + 56, &handles, 2);
  std::vector<std::uint8_t> out = std::move(d->buf);
  // A fresh Impl keeps d valid, so RecordedBytes answers 0 after the end.
  d = std::make_unique<Impl>();
  return out;
}

// Tries the cheapest way first: the pen already selected writes nothing, a stock pen or a live one
// costs a selection, and a new one costs a creation too.
void TEmfRecorder::SelectPen(const TLogPen& pen) {
  Selection& c = d->cur;
  if (c.PenKnown && pen == c.PenValue) return;
  c.PenValue = pen;
  c.PenKnown = true;
  // The null style is enough to choose NULL_PEN, whatever the colour and width, since such a pen
  // draws nothing. The black and white stock pens need an exact match with width 0.
  std::uint32_t stock = (pen.Style & PS_STYLE_MASK) == PS_NULL ? NULL_PEN
                        : pen == TLogPen{PS_SOLID, 0, clBlack} ? BLACK_PEN
                        : pen == TLogPen{PS_SOLID, 0, clWhite} ? WHITE_PEN
                                                               : 0;
  if (stock) {
    c.Pen = stock;
    d->Select(stock);
    return;
  }
  std::uint32_t i = d->FindLive(Kind::Pen, [&](const Object& o) { return o.Pen == pen; });
  if (!i) {
    // Slot runs while c.Pen still names the old pen, so that pen is pinned and cannot be deleted
    // while selected. It may also write a delete record, and therefore has to come before the
    // create record is reserved.
    i = d->Slot(Kind::Pen);
    d->objects[i].K = Kind::Pen;
    d->objects[i].Pen = pen;
    std::uint8_t* p = d->Record(EMR_CREATEPEN, 28);
    Impl::Put(p + 8, i);
    Impl::Put(p + 12, pen.Style);
    Impl::Put(p + 16, pen.Width);
    Impl::Put(p + 24, static_cast<std::uint32_t>(pen.Color) & 0xFFFFFF);
  }
  c.Pen = i;
  d->Select(i);
}

// Works as SelectPen does, with brushes. A solid white or black brush whose hatch is not 0 does
// not match the stock one and gets an object of its own.
void TEmfRecorder::SelectBrush(const TLogBrush& brush) {
  Selection& c = d->cur;
  if (c.BrushKnown && brush == c.BrushValue) return;
  c.BrushValue = brush;
  c.BrushKnown = true;
  std::uint32_t stock = brush.Style == BS_NULL ? NULL_BRUSH
                        : brush == TLogBrush{BS_SOLID, clWhite, 0} ? WHITE_BRUSH
                        : brush == TLogBrush{BS_SOLID, clBlack, 0} ? BLACK_BRUSH
                                                                   : 0;
  if (stock) {
    c.Brush = stock;
    d->Select(stock);
    return;
  }
  std::uint32_t i = d->FindLive(Kind::Brush, [&](const Object& o) { return o.Brush == brush; });
  // As with pens, c.Brush changes after Slot, which protects the brush still selected.
  if (!i) {
    i = d->Slot(Kind::Brush);
    d->objects[i].K = Kind::Brush;
    d->objects[i].Brush = brush;
    std::uint8_t* p = d->Record(EMR_CREATEBRUSHINDIRECT, 24);
    Impl::Put(p + 8, i);
    Impl::Put(p + 12, brush.Style);
    Impl::Put(p + 16, static_cast<std::uint32_t>(brush.Color) & 0xFFFFFF);
    Impl::Put(p + 20, brush.Hatch);
  }
  c.Brush = i;
  d->Select(i);
}

// Fonts have no stock shortcut here, so each new value needs an object, found alive or created.
void TEmfRecorder::SelectFont(const TLogFont& font) {
  Selection& c = d->cur;
  if (c.FontKnown && font == c.FontValue) return;
  c.FontValue = font;
  c.FontKnown = true;
  // Measuring must not go on with the former font's entry; TextMetric, TextExtent and ExtTextOut
  // ask for it again through FontValue.
  d->font.Reset();
  std::uint32_t i = d->FindLive(Kind::Font, [&](const Object& o) { return o.Font == font; });
  if (!i) {
    i = d->Slot(Kind::Font);
    d->objects[i].K = Kind::Font;
    d->objects[i].Font = font;
    d->WriteFont(i, font);
  }
  c.Font = i;
  d->Select(i);
}

void TEmfRecorder::SetTextColor(TColor rgb) {
  if (rgb == d->cur.TextColor) return;
  d->cur.TextColor = rgb;
  d->Simple(EMR_SETTEXTCOLOR, static_cast<std::uint32_t>(rgb) & 0xFFFFFF);
}
void TEmfRecorder::SetBkColor(TColor rgb) {
  if (rgb == d->cur.BkColor) return;
  d->cur.BkColor = rgb;
  d->Simple(EMR_SETBKCOLOR, static_cast<std::uint32_t>(rgb) & 0xFFFFFF);
}
void TEmfRecorder::SetBkMode(int mode) {
  if (mode == d->cur.BkMode) return;
  d->cur.BkMode = mode;
  d->Simple(EMR_SETBKMODE, static_cast<std::uint32_t>(mode));
}
void TEmfRecorder::SetTextAlign(unsigned flags) {
  if (flags == d->cur.TextAlign) return;
  d->cur.TextAlign = flags;
  d->Simple(EMR_SETTEXTALIGN, flags);
}
void TEmfRecorder::SetStretchBltMode(int mode) {
  if (mode == d->cur.StretchMode) return;
  d->cur.StretchMode = mode;
  d->Simple(EMR_SETSTRETCHBLTMODE, static_cast<std::uint32_t>(mode));
}

void TEmfRecorder::SaveState() {
  d->Record(EMR_SAVEDC, 8);
  d->saved.push_back(d->cur);
}

// Undoes one SaveState. Without a saved state no record is written, so the restores in the
// recording do not outnumber its saves.
void TEmfRecorder::RestoreState() {
  if (d->saved.empty()) return;
  // -1 is relative: one level back from the current state.
  d->Simple(EMR_RESTOREDC, static_cast<std::uint32_t>(-1));
  d->cur = d->saved.back();
  d->saved.pop_back();
  d->font.Reset();
  // Selection does not hold the position, so it counts as unknown and the next MoveTo is written
  // even if it repeats the last point.
  d->posKnown = false;
}

void TEmfRecorder::IntersectClipRect(const TRect& r) {
  Impl::PutRect(d->Record(EMR_INTERSECTCLIPRECT, 24) + 8, r);
}

// A copy without region data stands for no clip at all; the player turns it back into RemoveClip.
void TEmfRecorder::RemoveClip() {
  std::uint8_t* p = d->Record(EMR_EXTSELECTCLIPRGN, 16);
  Impl::Put(p + 12, RGN_COPY);
}

// Leaves out a move to the place the recording is at already. LineTo updates the position too, so
// a chain of connected lines needs a single move at its start.
void TEmfRecorder::MoveTo(int x, int y) {
  if (d->posKnown && d->pos == TPoint{x, y}) return;
  std::uint8_t* p = d->Record(EMR_MOVETOEX, 16);
  Impl::Put(p + 8, x);
  Impl::Put(p + 12, y);
  d->pos = {x, y};
  d->posKnown = true;
}

void TEmfRecorder::LineTo(int x, int y) {
  std::uint8_t* p = d->Record(EMR_LINETO, 16);
  Impl::Put(p + 8, x);
  Impl::Put(p + 12, y);
  d->pos = {x, y};
  d->posKnown = true;
}

void TEmfRecorder::Rectangle(const TRect& r) { Impl::PutRect(d->Record(EMR_RECTANGLE, 24) + 8, r); }
void TEmfRecorder::Ellipse(const TRect& r) { Impl::PutRect(d->Record(EMR_ELLIPSE, 24) + 8, r); }


void TEmfRecorder::Polygon(const TPoint* points, std::size_t count) {
  d->Points(EMR_POLYGON16, EMR_POLYGON, points, count);
}
void TEmfRecorder::Polyline(const TPoint* points, std::size_t count) {
  d->Points(EMR_POLYLINE16, EMR_POLYLINE, points, count);
}

void TEmfRecorder::FillRect(const TRect& r) {
  // A pattern transfer without a source: what the platform records for a filled rectangle.
  // Some readers outline it with the selected pen, so it goes with the null pen.
  bool swapPen = d->cur.PenKnown && d->cur.Pen != NULL_PEN;
  // Written past SelectPen on purpose: cur keeps the real pen, which the last line can then select
  // again by its handle.
  if (swapPen) d->Simple(EMR_SELECTOBJECT, NULL_PEN);
  std::uint8_t* p = d->Record(EMR_BITBLT, kBitBltFixed);
  // The bounds are inclusive, while the fill itself is given by origin and size: 10 to 20 is
  // stored as 10 to 19 with a width of 10.
  Impl::PutRect(p + 8, {r.Left, r.Top, r.Right - 1, r.Bottom - 1});
  Impl::Put(p + 24, r.Left);
  Impl::Put(p + 28, r.Top);
  Impl::Put(p + 32, r.Width());
  Impl::Put(p + 36, r.Height());
  Impl::Put(p + 40, PATCOPY);
  float identity[6] = {1, 0, 0, 1, 0, 0};
  std::memcpy(p + 52, identity, sizeof identity);
  if (swapPen) d->Select(d->cur.Pen);
}

TTextMetric TEmfRecorder::TextMetric() {
  return d->font.Get(d->cur.FontValue).Metric();
}

TSize TEmfRecorder::TextExtent(std::u16string_view text) {
  const TFontEntry& font = d->font.Get(d->cur.FontValue);
  return {font.TextWidth(text), font.Metric().Height};
}

// Writes the string together with one advance per character. The alignment affects the bounds
// computed here, not the stored position.
void TEmfRecorder::ExtTextOut(int x, int y, unsigned options, const TRect* rect,
                              std::u16string_view text, const int* dx) {
  const TFontEntry& font = d->font.Get(d->cur.FontValue);
  const std::size_t n = text.size();
  // Without spacing from the caller the font's own advances are written, so a reader with other
  // font metrics still places the characters the same way.
  if (!dx) {
    font.Advances(text, d->dx);
    dx = d->dx.data();
  }
  int width = 0;
  for (std::size_t i = 0; i < n; ++i) width += dx[i];
  const TTextMetric& tm = font.Metric();
  unsigned align = d->cur.TextAlign;
  // Finds the text's box from the reference point. Centred at x = 100 with a width of 41, it
  // starts at 100 - 20 = 80 and ends at 120, inclusive.
  int left = x, top = y;
  if ((align & TA_HORZMASK) == TA_RIGHT) left = x - width;
  else if ((align & TA_HORZMASK) == TA_CENTER) left = x - width / 2;
  if ((align & TA_VERTMASK) == TA_BASELINE) top = y - tm.Ascent;
  else if ((align & TA_VERTMASK) == TA_BOTTOM) top = y - tm.Height;

  // The advances start at a multiple of four: three characters take 6 bytes, padded to 8, followed
  // by 12 bytes of advances.
  std::size_t stringBytes = (n * 2 + 3) & ~std::size_t(3);
  std::uint32_t size = static_cast<std::uint32_t>(kTextRecordFixed + stringBytes + 4 * n);
  std::uint8_t* p = d->Record(EMR_EXTTEXTOUTW, size);
  TRect bounds{left, top, left + width - 1, top + tm.Height - 1};
  // The rectangle's right and bottom lie just outside it, whereas the bounds include their edges,
  // hence the - 1.
  if (rect && (options & ETO_CLIPPED)) {
    bounds.Left = std::max(bounds.Left, rect->Left);
    bounds.Top = std::max(bounds.Top, rect->Top);
    bounds.Right = std::min(bounds.Right, rect->Right - 1);
    bounds.Bottom = std::min(bounds.Bottom, rect->Bottom - 1);
  }
  Impl::PutRect(p + 8, bounds);
  Impl::Put(p + 24, std::uint32_t{1});  // GM_COMPATIBLE
  std::memcpy(p + 28, &d->textScaleX, 4);
  std::memcpy(p + 32, &d->textScaleY, 4);
  // The reference point goes in as given, because the reader applies the recorded alignment
  // itself; storing left and top would shift the text twice.
  Impl::Put(p + 36, x);
  Impl::Put(p + 40, y);
  Impl::Put(p + 44, static_cast<std::uint32_t>(n));
  Impl::Put(p + 48, kTextRecordFixed);
  // The array holds one number per character, so the flag for pairs is not passed on.
  Impl::Put(p + 52, options & ~(ETO_NO_RECT | ETO_PDY));
  Impl::PutRect(p + 56, rect ? *rect : TRect{});
  Impl::Put(p + 72, static_cast<std::uint32_t>(kTextRecordFixed + stringBytes));
  // An empty text has neither characters nor spacing to copy (and may have no array at all).
  if (n == 0) return;
  std::memcpy(p + kTextRecordFixed, text.data(), n * 2);
  std::memcpy(p + kTextRecordFixed + stringBytes, dx, n * 4);
}

// Stores the bitmap's info and bits behind the fixed part, both padded to four bytes, with their
// sizes recorded unpadded.
void TEmfRecorder::StretchDIBits(const TRect& dest, const TRect& source, const TDib& dib,
                                 std::uint32_t rop) {
  TDibFormat f = ParseDibInfo(dib.Info.data(), dib.Info.size());
  std::size_t info = (dib.Info.size() + 3) & ~std::size_t(3);
  std::size_t bits = (dib.Bits.size() + 3) & ~std::size_t(3);
  std::uint8_t* p = d->Record(EMR_STRETCHDIBITS, static_cast<std::uint32_t>(kStretchDibFixed + info + bits));
  // A mirrored target has its right left of its left, or its bottom above its top. The bounds are
  // put in order here, while the signed width and height written further down keep the mirroring.
  Impl::PutRect(p + 8, {std::min(dest.Left, dest.Right), std::min(dest.Top, dest.Bottom),
                        std::max(dest.Left, dest.Right) - 1, std::max(dest.Top, dest.Bottom) - 1});
  Impl::Put(p + 24, dest.Left);
  Impl::Put(p + 28, dest.Top);
  // A bottom-up bitmap counts its rows from the bottom: with a height of 100, the source rows 10
  // to 30 start at 100 - 30 = 70.
  int ySrc = f.TopDown ? source.Top : f.Height - source.Bottom;
  Impl::Put(p + 32, source.Left);
  Impl::Put(p + 36, ySrc);
  Impl::Put(p + 40, source.Width());
  Impl::Put(p + 44, source.Height());
  Impl::Put(p + 48, kStretchDibFixed);
  Impl::Put(p + 52, static_cast<std::uint32_t>(dib.Info.size()));
  Impl::Put(p + 56, static_cast<std::uint32_t>(kStretchDibFixed + info));
  Impl::Put(p + 60, static_cast<std::uint32_t>(dib.Bits.size()));
  Impl::Put(p + 64, DIB_RGB_COLORS);
  Impl::Put(p + 68, rop);
  Impl::Put(p + 72, dest.Width());
  Impl::Put(p + 76, dest.Height());
  std::memcpy(p + kStretchDibFixed, dib.Info.data(), dib.Info.size());
  std::memcpy(p + kStretchDibFixed + info, dib.Bits.data(), dib.Bits.size());
}

// The picture's size is read here, once, so it has to be set on the metafile before the canvas is
// made.
TMetafileCanvas::TMetafileCanvas(TMetafile& metafile, int referenceDpi, TRecording recording)
    : metafile_(&metafile),
      recorder_(std::make_unique<TEmfRecorder>(TSize{metafile.Width(), metafile.Height()},
                                               referenceDpi, referenceDpi, recording)) {
  SetDevice(recorder_.get());
}

TMetafileCanvas::~TMetafileCanvas() {
  try {
    Close();
  } catch (...) {
    // The recorder writes valid metafiles only; nothing can be reported from here.
  }
}

// Ends the recording; a second call finds no recorder and does nothing. The recorder is gone
// before SetBytes runs, so if that throws, the destructor does not try again.
void TMetafileCanvas::Close() {
  if (!recorder_) return;
  std::vector<std::uint8_t> bytes = recorder_->Finish();
  // The canvas lets go of its device before the recorder behind it is destroyed.
  SetDevice(nullptr);
  recorder_.reset();
  // SetBytes derives the size from the bounds, which hold the size at the start of the recording.
  // Putting the current values back keeps a size set in the meantime.
  int w = metafile_->Width(), h = metafile_->Height();
  metafile_->SetBytes(std::move(bytes));
  metafile_->SetWidth(w);
  metafile_->SetHeight(h);
}
