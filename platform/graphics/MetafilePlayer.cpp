/*
 * Sends the records of a metafile to one of two sinks that emf::Decode calls, record by record.
 * Player draws them on a device: it maps coordinates from the picture's bounds into the target
 * rectangle, keeps the object table and the stack of selections, and scales pens and fonts on
 * their way to the device. Dumper turns the same calls into lines of text and draws nothing.
 * PlayMetafile saves the device's state before it starts, and DumpMetafile returns the collected
 * lines.
 */
#include "MetafilePlayer.h"

#include <QString>
#include <cmath>
#include <cstdio>
#include <variant>

#include "platform/graphics/EmfRecords.h"
#include "platform/graphics/Metafile.h"

using namespace emf;

namespace {

using Object = std::variant<std::monostate, TLogPen, TLogBrush, TLogFont>;

// Holds copies of the selected objects and not their indices, so deleting an object or reusing its
// slot leaves the current selection intact.
struct Selection {
  TLogPen Pen{PS_SOLID, 0, clBlack};
  TLogBrush Brush{BS_SOLID, clWhite, 0};
  TLogFont Font;
};

// Builds the object for a stock index, or nothing for a number it does not know, which
// SelectObject then ignores. The stock fonts are not told apart: each becomes the default
// TLogFont.
std::optional<Object> StockObject(std::uint32_t index) {
  switch (index) {
    case WHITE_BRUSH: return TLogBrush{BS_SOLID, clWhite, 0};
    case kStockFlag | 1: return TLogBrush{BS_SOLID, RGBColor(192, 192, 192), 0};
    case kStockFlag | 2: return TLogBrush{BS_SOLID, RGBColor(128, 128, 128), 0};
    case kStockFlag | 3: return TLogBrush{BS_SOLID, RGBColor(64, 64, 64), 0};
    case BLACK_BRUSH: return TLogBrush{BS_SOLID, clBlack, 0};
    case NULL_BRUSH: return TLogBrush{BS_NULL, clBlack, 0};
    case WHITE_PEN: return TLogPen{PS_SOLID, 0, clWhite};
    case BLACK_PEN: return TLogPen{PS_SOLID, 0, clBlack};
    case NULL_PEN: return TLogPen{PS_NULL, 0, clBlack};
    default:
      if (index >= (kStockFlag | 10) && index <= (kStockFlag | 17) && index != (kStockFlag | 15))
        return TLogFont{};
      return std::nullopt;
  }
}

// What a damaged file may ask of the player, and the rule for each: a record that is not
// well-formed was refused by the decoder already (EmfRecords.h); coordinates, pen widths and
// font sizes far out of range are clamped (Nearest, maxFontPixels_); an object index beyond
// the handle table and saved states nested beyond kMaxSaveDepth are refused.
class Player : public TRecordSink {
 public:
  // Derives scale and offset so that the source's corner lands on the target's. A picture 800 wide
  // drawn into 100 to 500 gets a scale of 0.5 and an offset of 100, so x = 200 goes to 200. An
  // empty source has no ratio and keeps the scale 1.
  Player(TCanvasDevice& device, const TRect& dest, const TRect& source) : device_(device) {
    sx_ = source.Width() > 0 ? double(dest.Width()) / source.Width() : 1.0;
    sy_ = source.Height() > 0 ? double(dest.Height()) / source.Height() : 1.0;
    ox_ = dest.Left - source.Left * sx_;
    oy_ = dest.Top - source.Top * sy_;
    // Text taller than twice the target cannot be on the page; a damaged file asking for it
    // would only make the painter build enormous glyphs.
    maxFontPixels_ = std::max(16, 2 * std::max(std::abs(dest.Width()), std::abs(dest.Height())));
  }

  void Header(const TEmfHeader& h) override {
    // The table is sized once, from the header, and at least the reserved index 0 exists; Slot
    // checks later indices against it.
    objects_.assign(std::max<std::size_t>(h.Handles, 1), std::monostate{});
    // The records may rely on the state a playback starts with, so the device is given these
    // defaults instead of what the caller had selected.
    device_.SelectPen(Scaled(sel_.Pen));
    device_.SelectBrush(sel_.Brush);
    device_.SelectFont(Scaled(sel_.Font));
    device_.SetTextColor(clBlack);
    device_.SetBkColor(clWhite);
    device_.SetBkMode(OPAQUE);
    device_.SetTextAlign(TA_LEFT | TA_TOP);
    device_.SetStretchBltMode(BLACKONWHITE);
  }
  void Begin(std::uint32_t index, std::size_t offset) override {
    // Kept for Fail, so that an error names the record and its place in the bytes.
    index_ = index;
    offset_ = offset;
  }

  // Creating an object over an index in use simply replaces it. It reaches the device when it is
  // selected.
  void CreatePen(std::uint32_t i, const TLogPen& p) override { Slot(i) = p; }
  void CreateBrush(std::uint32_t i, const TLogBrush& b) override { Slot(i) = b; }
  void CreateFont(std::uint32_t i, const TLogFont& f) override { Slot(i) = f; }
  void DeleteObject(std::uint32_t i) override {
    if (i & kStockFlag) return;
    Slot(i) = std::monostate{};
  }
  void SelectObject(std::uint32_t i) override {
    // Declared out here because o may point into it until the end of the method.
    std::optional<Object> stock;
    const Object* o;
    if (i & kStockFlag) {
      stock = StockObject(i);
      if (!stock) return;
      o = &*stock;
    } else {
      o = &Slot(i);
    }
    // Selecting an object that was deleted or never made changes nothing, as on the platform.
    if (auto* p = std::get_if<TLogPen>(o)) {
      sel_.Pen = *p;
      device_.SelectPen(Scaled(*p));
    } else if (auto* b = std::get_if<TLogBrush>(o)) {
      sel_.Brush = *b;
      device_.SelectBrush(*b);
    } else if (auto* f = std::get_if<TLogFont>(o)) {
      sel_.Font = *f;
      device_.SelectFont(Scaled(*f));
    }
  }
  void SetTextColor(TColor c) override { device_.SetTextColor(c); }
  void SetBkColor(TColor c) override { device_.SetBkColor(c); }
  void SetBkMode(int m) override { device_.SetBkMode(m); }
  void SetTextAlign(unsigned f) override { device_.SetTextAlign(f); }
  void SetStretchBltMode(int m) override { device_.SetStretchBltMode(m); }
  void SaveDC() override {
    // The limit bounds both this stack and the device's, which grow together.
    if (saved_.size() >= kMaxSaveDepth) Fail("saved states are nested too deep");
    // The selection is saved beside the device's state because PatternFill needs the brush that is
    // current after a restore.
    saved_.push_back(sel_);
    device_.SaveState();
  }
  // Turns either form into a number of levels to pop. With 5 states saved, -2 pops two, while the
  // absolute level 2 pops 5 - 2 + 1 = 4 and leaves one. Zero, or a level above the stack, pops
  // nothing.
  void RestoreDC(int relative) override {
    // Only relative restores (-n) follow a stack; an absolute level counts from the bottom.
    std::size_t levels = relative < 0 ? static_cast<std::size_t>(-static_cast<std::int64_t>(relative))
                                      : (relative > 0 && std::size_t(relative) <= saved_.size()
                                             ? saved_.size() - std::size_t(relative) + 1 : 0);
    // Stops when the file's own saves are used up, so a restore of too many levels does not reach
    // the state PlayMetafile saved for the caller.
    for (std::size_t k = 0; k < levels && !saved_.empty(); ++k) {
      sel_ = saved_.back();
      saved_.pop_back();
      device_.RestoreState();
    }
  }
  void IntersectClipRect(const TRect& r) override { device_.IntersectClipRect(Map(r)); }
  void SelectClip(std::uint32_t mode, const std::optional<TRect>& bounds) override {
    // A copy replaces the clip, so the old one has to go before the new bounds are intersected.
    // Without bounds the clip is simply removed. Modes other than copy and intersect are passed
    // over.
    if (mode == RGN_COPY) {
      device_.RemoveClip();
      if (bounds) device_.IntersectClipRect(Map(*bounds));
    } else if (mode == RGN_AND && bounds) {
      device_.IntersectClipRect(Map(*bounds));
    }
  }
  void MoveTo(int x, int y) override { device_.MoveTo(X(x), Y(y)); }
  void LineTo(int x, int y) override { device_.LineTo(X(x), Y(y)); }
  void Rectangle(const TRect& r) override { device_.Rectangle(Map(r)); }
  void Ellipse(const TRect& r) override { device_.Ellipse(Map(r)); }
  void Polygon(const TPoint* p, std::size_t n) override { device_.Polygon(MapPoints(p, n), n); }
  void Polyline(const TPoint* p, std::size_t n) override { device_.Polyline(MapPoints(p, n), n); }
  // Fills with the selected brush for PATCOPY, or with plain black or white. Other raster
  // operations draw nothing.
  void PatternFill(const TRect& r, std::uint32_t rop) override {
    if (rop == PATCOPY) {
      device_.FillRect(Map(r));
    } else if (rop == BLACKNESS || rop == WHITENESS) {
      device_.SelectBrush({BS_SOLID, rop == BLACKNESS ? clBlack : clWhite, 0});
      device_.FillRect(Map(r));
      // The black or white brush was set on the device alone; sel_ still holds the file's brush,
      // which is put back for the records that follow.
      device_.SelectBrush(sel_.Brush);
    }
  }
  void ExtTextOut(int x, int y, unsigned options, const TRect* rect, std::u16string_view text,
                  const int* dx) override {
    TRect mapped;
    if (rect) mapped = Map(*rect);
    const int* sdx = nullptr;
    if (dx) {
      // The advances are scaled as running positions and not one by one, so rounding does not add
      // up along the line. At a scale of 0.5, advances of 5, 5, 5 reach 2.5, 5 and 7.5, rounded to
      // 3, 5 and 8, and become 3, 2, 3. Rounded singly they would be 3, 3, 3, one pixel too long.
      dx_.resize(text.size());
      long long sum = 0;
      int placed = 0;
      for (std::size_t i = 0; i < text.size(); ++i) {
        sum += dx[i];
        int next = Nearest(sum * sx_);
        dx_[i] = next - placed;
        placed = next;
      }
      sdx = dx_.data();
    }
    // Without spacing in the record the device gets null, and not an array of zeros that would
    // pile the characters up.
    device_.ExtTextOut(X(x), Y(y), options, rect ? &mapped : nullptr, text, sdx);
  }
  void StretchDIBits(const TRect& dest, const TRect& source, const TDib& dib, std::uint32_t rop) override {
    // The source rectangle stays unmapped, since it counts the bitmap's own pixels.
    device_.StretchDIBits(Map(dest), source, dib, rop);
  }

 private:
  // Coordinates of a damaged or hostile file may scale beyond int: clamp to a range that no
  // device draws in, instead of converting out of range. The range is small enough that a
  // device may take the difference or the sum of two clamped numbers (a line's run, a
  // rectangle's width, the step between two advances) without overflow.
  static int Nearest(double v) {
    constexpr int kLimit = 1 << 29;
    // Written as a negation so that a NaN, for which every comparison is false, ends here too and
    // does not reach the conversion to int.
    if (!(v > -kLimit)) return -kLimit;
    if (v > kLimit) return kLimit;
    // Halves go up on both sides of zero: 2.5 becomes 3 and -2.5 becomes -2. Shifting a picture by
    // whole pixels therefore does not change its rounding.
    return static_cast<int>(std::floor(v + 0.5));
  }
  int X(int x) const { return Nearest(ox_ + x * sx_); }
  int Y(int y) const { return Nearest(oy_ + y * sy_); }
  // Maps the edges and not the size, so two rectangles that share an edge still share it after
  // scaling, without a gap or an overlap.
  TRect Map(const TRect& r) const { return {X(r.Left), Y(r.Top), X(r.Right), Y(r.Bottom)}; }
  const TPoint* MapPoints(const TPoint* p, std::size_t n) {
    // The result lives in points_, reused from call to call, so it holds until the next list is
    // mapped.
    points_.resize(n);
    for (std::size_t i = 0; i < n; ++i) points_[i] = {X(p[i].X), Y(p[i].Y)};
    return points_.data();
  }
  TLogPen Scaled(TLogPen p) const {
    // A width of 0 is one pixel whatever the scale; any other width scales.
    if (p.Width > 0) p.Width = std::max(1, Nearest(p.Width * sx_));
    return p;
  }
  // Scales the height with the vertical factor and the width with the horizontal one, both kept
  // between 1 and maxFontPixels_. The height keeps its sign, which tells character height from
  // cell height: -40 at a scale of 0.25 becomes -10. Zero leaves the choice to the font system and
  // stays zero.
  TLogFont Scaled(TLogFont f) const {
    if (f.Height != 0) {
      // The absolute value is taken as a double, because the lowest int has no positive
      // counterpart.
      int h = std::min(Nearest(std::abs(static_cast<double>(f.Height)) * sy_), maxFontPixels_);
      f.Height = (f.Height < 0 ? -1 : 1) * std::max(1, h);
    }
    if (f.Width != 0)
      f.Width = std::clamp(Nearest(std::abs(static_cast<double>(f.Width)) * sx_), 1, maxFontPixels_);
    return f;
  }
  Object& Slot(std::uint32_t i) {
    // Index 0 stands for the metafile itself and holds no object, so it is refused like one past
    // the end.
    if (i == 0 || i >= objects_.size()) Fail("an object index beyond the handle table");
    return objects_[i];
  }
  [[noreturn]] void Fail(const std::string& reason) const { throw EInvalidMetafile(index_, offset_, reason); }

  TCanvasDevice& device_;
  double sx_, sy_, ox_, oy_;
  int maxFontPixels_ = 16;
  std::vector<Object> objects_;
  Selection sel_;
  std::vector<Selection> saved_;
  std::vector<TPoint> points_;
  std::vector<int> dx_;
  std::uint32_t index_ = 0;
  std::size_t offset_ = 0;
};

// Restores the device's state however playback ends.
struct StateGuard {
  explicit StateGuard(TCanvasDevice& d) : device(d) { device.SaveState(); }
  ~StateGuard() { device.RestoreState(); }
  TCanvasDevice& device;
};

// Prints red first, the usual notation, although a TColor keeps red in its lowest byte: 0x0000FF
// gives #FF0000.
std::string Hex(TColor c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
  return buf;
}
std::string R(const TRect& r) {
  return std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) + "," +
         std::to_string(r.Bottom);
}
std::string Utf8(std::u16string_view s) {
  // The length is passed along because a string view need not end in a zero.
  return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())).toStdString();
}
// Names the common stock objects. Another stock index shows its number without the flag, as in
// STOCK_13, and an index of the table shows as it is.
std::string ObjectName(std::uint32_t i) {
  switch (i) {
    case WHITE_BRUSH: return "WHITE_BRUSH";
    case BLACK_BRUSH: return "BLACK_BRUSH";
    case NULL_BRUSH: return "NULL_BRUSH";
    case WHITE_PEN: return "WHITE_PEN";
    case BLACK_PEN: return "BLACK_PEN";
    case NULL_PEN: return "NULL_PEN";
    default: return (i & kStockFlag) ? "STOCK_" + std::to_string(i & ~kStockFlag) : std::to_string(i);
  }
}

// Writes one line for each call it handles, with the values as the file has them: unscaled, and
// with indices not checked against a table. That makes it fit for comparing recordings as text.
class Dumper : public TRecordSink {
 public:
  std::vector<std::string> Lines;
  void Header(const TEmfHeader& h) override {
    Lines.push_back("HEADER bounds=" + R({h.Bounds[0], h.Bounds[1], h.Bounds[2], h.Bounds[3]}) +
                    " frame=" + R({h.Frame[0], h.Frame[1], h.Frame[2], h.Frame[3]}) +
                    " records=" + std::to_string(h.Records) + " handles=" + std::to_string(h.Handles));
  }
  void CreatePen(std::uint32_t i, const TLogPen& p) override {
    Add("CREATEPEN " + std::to_string(i) + " style=" + std::to_string(p.Style) + " width=" +
        std::to_string(p.Width) + " color=" + Hex(p.Color));
  }
  void CreateBrush(std::uint32_t i, const TLogBrush& b) override {
    Add("CREATEBRUSH " + std::to_string(i) + " style=" + std::to_string(b.Style) + " color=" +
        Hex(b.Color) + " hatch=" + std::to_string(b.Hatch));
  }
  void CreateFont(std::uint32_t i, const TLogFont& f) override {
    Add("CREATEFONT " + std::to_string(i) + " height=" + std::to_string(f.Height) + " weight=" +
        std::to_string(f.Weight) + (f.Italic ? " italic" : "") + (f.Underline ? " underline" : "") +
        (f.StrikeOut ? " strikeout" : "") + " charset=" + std::to_string(f.Charset) + " face=" +
        Utf8(f.FaceName));
  }
  void SelectObject(std::uint32_t i) override { Add("SELECTOBJECT " + ObjectName(i)); }
  void DeleteObject(std::uint32_t i) override { Add("DELETEOBJECT " + ObjectName(i)); }
  void SetTextColor(TColor c) override { Add("SETTEXTCOLOR " + Hex(c)); }
  void SetBkColor(TColor c) override { Add("SETBKCOLOR " + Hex(c)); }
  void SetBkMode(int m) override { Add("SETBKMODE " + std::to_string(m)); }
  void SetTextAlign(unsigned f) override { Add("SETTEXTALIGN " + std::to_string(f)); }
  void SetStretchBltMode(int m) override { Add("SETSTRETCHBLTMODE " + std::to_string(m)); }
  void SaveDC() override { Add("SAVEDC"); }
  void RestoreDC(int r) override { Add("RESTOREDC " + std::to_string(r)); }
  void IntersectClipRect(const TRect& r) override { Add("INTERSECTCLIPRECT " + R(r)); }
  void SelectClip(std::uint32_t mode, const std::optional<TRect>& b) override {
    Add("SELECTCLIP mode=" + std::to_string(mode) + (b ? " " + R(*b) : " none"));
  }
  void MoveTo(int x, int y) override { Add("MOVETO " + std::to_string(x) + "," + std::to_string(y)); }
  void LineTo(int x, int y) override { Add("LINETO " + std::to_string(x) + "," + std::to_string(y)); }
  void Rectangle(const TRect& r) override { Add("RECTANGLE " + R(r)); }
  void Ellipse(const TRect& r) override { Add("ELLIPSE " + R(r)); }
  void Polygon(const TPoint* p, std::size_t n) override { Add("POLYGON" + Points(p, n)); }
  void Polyline(const TPoint* p, std::size_t n) override { Add("POLYLINE" + Points(p, n)); }
  void PatternFill(const TRect& r, std::uint32_t rop) override {
    char buf[16];
    // Six hex digits at least, so a raster operation such as PATCOPY reads F00021, its usual form.
    std::snprintf(buf, sizeof buf, "%06X", rop);
    Add("PATBLT " + R(r) + " rop=" + buf);
  }
  void ExtTextOut(int x, int y, unsigned options, const TRect* rect, std::u16string_view text,
                  const int* dx) override {
    std::string line = "TEXT " + std::to_string(x) + "," + std::to_string(y) + " options=" +
                       std::to_string(options);
    if (rect) line += " rect=" + R(*rect);
    line += " \"" + Utf8(text) + "\"";
    // The advances are listed when the record has them, one per UTF-16 unit of the text.
    if (dx) {
      line += " dx=";
      for (std::size_t i = 0; i < text.size(); ++i) line += (i ? "," : "") + std::to_string(dx[i]);
    }
    Add(line);
  }
  void StretchDIBits(const TRect& dest, const TRect& src, const TDib& dib, std::uint32_t rop) override {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%06X", rop);
    // The bitmap appears by the size of its info and bits, not by its content, so two bitmaps of
    // equal size give the same line.
    Add("STRETCHDIBITS dest=" + R(dest) + " src=" + R(src) + " info=" + std::to_string(dib.Info.size()) +
        " bits=" + std::to_string(dib.Bits.size()) + " rop=" + buf);
  }
  void Skipped(std::uint32_t type, std::uint32_t size) override {
    Add("SKIPPED " + RecordName(type) + " size=" + std::to_string(size));
  }

 private:
  void Add(std::string s) { Lines.push_back(std::move(s)); }
  static std::string Points(const TPoint* p, std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += " " + std::to_string(p[i].X) + "," + std::to_string(p[i].Y);
    return s;
  }
};

}  // namespace

// Draws the metafile stretched into dest, which is in device units. A damaged record met on the
// way raises an exception; what was drawn before it stays on the device.
void PlayMetafile(const TMetafile& metafile, TCanvasDevice& device, const TRect& dest) {
  if (metafile.Empty()) return;
  // The picture is its bounds (for a recorded page, its Width x Height pixels).
  const TEmfHeader& h = metafile.Header();
  // The far edges are inclusive in the header and exclusive in a TRect. Adding 1 cannot overflow,
  // since ParseHeader refuses a header whose edge is the highest int.
  TRect source{h.Bounds[0], h.Bounds[1], h.Bounds[2] + 1, h.Bounds[3] + 1};
  StateGuard guard(device);
  Player player(device, dest, source);
  emf::Decode(metafile.Bytes().data(), metafile.Bytes().size(), player);
}

// Gives the records as text in the order they are decoded, or no lines for an empty metafile. If
// decoding throws, the lines gathered so far are lost with d.
std::vector<std::string> DumpMetafile(const TMetafile& metafile) {
  Dumper d;
  if (!metafile.Empty()) emf::Decode(metafile.Bytes().data(), metafile.Bytes().size(), d);
  // Lines is a member of d and not a local variable itself, so without std::move it would be
  // copied.
  return std::move(d.Lines);
}
