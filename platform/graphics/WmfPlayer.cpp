#include "WmfPlayer.h"

#include <uwmf.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <set>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/graphics/Dib.h"
#include "platform/graphics/Metafile.h"
#include "platform/rtl/CodePage.h"

namespace wmf {

namespace {

// libUEMF reads each record's fields; what its readers do not check (counts of characters and
// polygons against the record, where a variable part ends) is checked here first, so nothing
// is read outside a record.
std::uint16_t U16(const char* p) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(p[0]) | (static_cast<unsigned char>(p[1]) << 8));
}
std::int16_t I16(const char* p) { return static_cast<std::int16_t>(U16(p)); }
std::size_t Even(std::size_t n) { return (n + 1) & ~std::size_t(1); }
TColor ColorOf(const U_COLORREF& c) { return RGBColor(c.Red, c.Green, c.Blue); }

constexpr int kMapText = 1, kMapIsotropic = 7, kMapAnisotropic = 8;
// Logical units an inch of the fixed map modes 2 to 6 (their y axis points up).
constexpr int kFixedModeUnitsPerInch[] = {254, 2540, 100, 1000, 1440};
constexpr std::size_t kMaxSaveDepth = 256;
constexpr std::size_t kMaxHandles = 65535;
// Text taller than this is on no page (and glyphs that large only cost time).
constexpr int kMaxFontPixels = 32768;
constexpr std::uint16_t kDibPalColors = 1;

// A pattern brush: fills with it are left out (a null brush), outlines are drawn.
struct TPatternBrush {};
// A palette or a region: it takes a handle and selects nothing.
struct TOtherObject {};
using TObject = std::variant<std::monostate, TLogPen, TLogBrush, TLogFont, TPatternBrush, TOtherObject>;

struct TState {
  // Logical units onto the frame's: the window and the viewport (in the frame's units).
  double WinOrgX = 0, WinOrgY = 0, WinExtX = 1, WinExtY = 1;
  double VpOrgX = 0, VpOrgY = 0, VpExtX = 1, VpExtY = 1;
  int MapMode = kMapAnisotropic;
  // The selected objects in logical units; they are scaled as they are selected.
  TLogPen Pen{PS_SOLID, 0, clBlack};
  TLogBrush Brush{BS_SOLID, clWhite, 0};
  bool PatternBrush = false;
  // Until the metafile selects a font of its own, text is in the default font, whose size is
  // the screen's 13 pixels whatever the mapping.
  std::optional<TLogFont> Font;
};

class TPlayer {
 public:
  TPlayer(const TFrame& frame, double scale, TCanvasDevice& device)
      : frame_(frame), scale_(scale), device_(device), objects_(std::clamp<std::size_t>(frame.Handles, 1, kMaxHandles)) {
    for (std::size_t i = 0; i < objects_.size(); ++i) free_.insert(free_.end(), i);
    // The frame is what a placeable metafile is played into: the window and the viewport
    // start as its box, logical units and the frame's the same.
    st_.WinOrgX = st_.VpOrgX = frame.Box.Left;
    st_.WinOrgY = st_.VpOrgY = frame.Box.Top;
    st_.WinExtX = st_.VpExtX = frame.Box.Width();
    st_.WinExtY = st_.VpExtY = frame.Box.Height();
    const TSize surface = device.SurfaceSize();
    maxFontPixels_ = std::clamp(2 * std::max(surface.cx, surface.cy), 16, kMaxFontPixels);
    device_.SetTextColor(clBlack);
    device_.SetBkColor(clWhite);
    device_.SetBkMode(OPAQUE);
    device_.SetTextAlign(TA_LEFT | TA_TOP);
    device_.SetStretchBltMode(BLACKONWHITE);
    SelectAll();
  }

  void Play(const char* records, std::size_t size) {
    const char* end = records + size;
    for (const char* rec = records; end - rec >= 6;) {
      const std::size_t n = U_WMRRECSAFE_get(rec, end);
      if (n < 6) return;  // a record that does not fit: nothing after it can be found
      const std::uint8_t type = U_WMRTYPE(rec);
      if (type == U_WMR_EOF) return;
      if (THandler h = Handlers()[type]) (this->*h)(rec, n);
      rec += n;
    }
  }

 private:
  using THandler = void (TPlayer::*)(const char* rec, std::size_t size);
  static const std::array<THandler, 256>& Handlers();

  // ---- mapping
  double Sx() const { return Scales().first; }
  double Sy() const { return Scales().second; }
  std::pair<double, double> Scales() const {
    if (st_.MapMode == kMapText) return {1, 1};
    if (st_.MapMode > kMapText && st_.MapMode < kMapIsotropic) {
      const double s = double(frame_.Inch) / kFixedModeUnitsPerInch[st_.MapMode - 2];
      return {s, -s};
    }
    double sx = st_.WinExtX != 0 ? st_.VpExtX / st_.WinExtX : 1;
    double sy = st_.WinExtY != 0 ? st_.VpExtY / st_.WinExtY : 1;
    if (st_.MapMode == kMapIsotropic) {
      const double m = std::min(std::abs(sx), std::abs(sy));
      sx = std::copysign(m, sx);
      sy = std::copysign(m, sy);
    }
    return {sx, sy};
  }
  // Far out of range numbers of a damaged file are clamped where no device draws, with room
  // for a device to add or subtract two of them.
  static int Clamped(double v) {
    constexpr double kLimit = 1 << 29;
    if (!(v > -kLimit)) return -(1 << 29);
    if (v > kLimit) return 1 << 29;
    return static_cast<int>(std::floor(v + 0.5));
  }
  int X(double x) const { return Clamped(((x - st_.WinOrgX) * Sx() + st_.VpOrgX - frame_.Box.Left) * scale_); }
  int Y(double y) const { return Clamped(((y - st_.WinOrgY) * Sy() + st_.VpOrgY - frame_.Box.Top) * scale_); }
  TRect Map(const U_RECT16& r) const { return {X(r.left), Y(r.top), X(r.right), Y(r.bottom)}; }
  int Length(double v, double s) const { return Clamped(std::abs(v * s * scale_)); }

  TLogPen Scaled(TLogPen p) const {
    if (p.Width > 0) p.Width = std::max(1, Length(p.Width, Sx()));
    return p;
  }
  TLogFont Scaled(TLogFont f) const {
    if (f.Height != 0) f.Height = (f.Height < 0 ? -1 : 1) * std::clamp(Length(f.Height, Sy()), 1, maxFontPixels_);
    if (f.Width != 0) f.Width = std::clamp(Length(f.Width, Sx()), 1, maxFontPixels_);
    return f;
  }
  void SelectPen() { device_.SelectPen(Scaled(st_.Pen)); }
  void SelectBrush() {
    device_.SelectBrush(st_.PatternBrush ? TLogBrush{BS_NULL, clBlack, 0} : st_.Brush);
  }
  void SelectFont() {
    if (st_.Font) {
      device_.SelectFont(Scaled(*st_.Font));
    } else {
      TLogFont f;
      f.Height = -std::max(1, Clamped(13 * frame_.Inch * scale_ / 96));
      device_.SelectFont(f);
    }
  }
  void SelectAll() {
    SelectPen();
    SelectBrush();
    SelectFont();
  }

  // ---- the window and the viewport
  void SetWindowOrg(const char* rec, std::size_t) {
    U_POINT16 p;
    if (U_WMRSETWINDOWORG_get(rec, &p)) st_.WinOrgX = p.x, st_.WinOrgY = p.y;
  }
  void SetWindowExt(const char* rec, std::size_t) {
    U_POINT16 p;
    if (!U_WMRSETWINDOWEXT_get(rec, &p)) return;
    st_.WinExtX = p.x, st_.WinExtY = p.y;
    SelectAll();
  }
  void SetViewportOrg(const char* rec, std::size_t) {
    U_POINT16 p;
    if (U_WMRSETVIEWPORTORG_get(rec, &p)) st_.VpOrgX = p.x, st_.VpOrgY = p.y;
  }
  void SetViewportExt(const char* rec, std::size_t) {
    U_POINT16 p;
    if (!U_WMRSETVIEWPORTEXT_get(rec, &p)) return;
    st_.VpExtX = p.x, st_.VpExtY = p.y;
    SelectAll();
  }
  void OffsetWindowOrg(const char* rec, std::size_t) {
    U_POINT16 p;
    if (U_WMROFFSETWINDOWORG_get(rec, &p)) st_.WinOrgX += p.x, st_.WinOrgY += p.y;
  }
  void OffsetViewportOrg(const char* rec, std::size_t) {
    U_POINT16 p;
    if (U_WMROFFSETVIEWPORTORG_get(rec, &p)) st_.VpOrgX += p.x, st_.VpOrgY += p.y;
  }
  static void ScaleExtent(double& x, double& y, const U_POINT16& denom, const U_POINT16& num) {
    if (denom.x == 0 || denom.y == 0) return;
    x = x * num.x / denom.x;
    y = y * num.y / denom.y;
  }
  void ScaleWindowExt(const char* rec, std::size_t) {
    U_POINT16 denom, num;
    if (!U_WMRSCALEWINDOWEXT_get(rec, &denom, &num)) return;
    ScaleExtent(st_.WinExtX, st_.WinExtY, denom, num);
    SelectAll();
  }
  void ScaleViewportExt(const char* rec, std::size_t) {
    U_POINT16 denom, num;
    if (!U_WMRSCALEVIEWPORTEXT_get(rec, &denom, &num)) return;
    ScaleExtent(st_.VpExtX, st_.VpExtY, denom, num);
    SelectAll();
  }
  void SetMapMode(const char* rec, std::size_t) {
    std::uint16_t mode;
    if (!U_WMRSETMAPMODE_get(rec, &mode) || mode < kMapText || mode > kMapAnisotropic) return;
    st_.MapMode = mode;
    SelectAll();
  }

  // ---- state
  void SetTextColor(const char* rec, std::size_t) {
    U_COLORREF c;
    if (U_WMRSETTEXTCOLOR_get(rec, &c)) device_.SetTextColor(ColorOf(c));
  }
  void SetBkColor(const char* rec, std::size_t) {
    U_COLORREF c;
    if (U_WMRSETBKCOLOR_get(rec, &c)) device_.SetBkColor(ColorOf(c));
  }
  void SetBkMode(const char* rec, std::size_t) {
    std::uint16_t mode;
    if (U_WMRSETBKMODE_get(rec, &mode) && (mode == TRANSPARENT || mode == OPAQUE)) device_.SetBkMode(mode);
  }
  void SetTextAlign(const char* rec, std::size_t) {
    std::uint16_t flags;
    // Text goes where its record says: the current position is not followed.
    if (U_WMRSETTEXTALIGN_get(rec, &flags)) device_.SetTextAlign(flags & ~TA_UPDATECP);
  }
  void SetStretchBltMode(const char* rec, std::size_t) {
    std::uint16_t mode;
    if (U_WMRSETSTRETCHBLTMODE_get(rec, &mode)) device_.SetStretchBltMode(mode);
  }
  void SaveDC(const char* rec, std::size_t) {
    if (!U_WMRSAVEDC_get(rec) || saved_.size() >= kMaxSaveDepth) return;
    saved_.push_back(st_);
    device_.SaveState();
  }
  void RestoreDC(const char* rec, std::size_t) {
    std::int16_t which;
    if (!U_WMRRESTOREDC_get(rec, &which)) return;
    // -n goes back n states; a positive number names a state counted from the bottom.
    const std::size_t levels = which < 0 ? std::size_t(-which)
                               : which > 0 && std::size_t(which) <= saved_.size() ? saved_.size() - which + 1
                                                                                   : 0;
    for (std::size_t k = 0; k < levels && !saved_.empty(); ++k) {
      st_ = saved_.back();
      saved_.pop_back();
      device_.RestoreState();
    }
    SelectAll();
  }
  void IntersectClipRect(const char* rec, std::size_t) {
    U_RECT16 r;
    if (U_WMRINTERSECTCLIPRECT_get(rec, &r)) device_.IntersectClipRect(Map(r));
  }
  // Regions are not played: selecting one lifts the clip rather than cutting what follows.
  void SelectClipRegion(const char* rec, std::size_t) {
    std::uint16_t region;
    if (U_WMRSELECTCLIPREGION_get(rec, &region)) device_.RemoveClip();
  }

  // ---- objects
  // The lowest free handle, as the format numbers them; the table grows past the header's
  // count for writers that give too small a one. The free handles are kept in order, so a
  // file of many objects costs no search through the table.
  void Place(TObject object) {
    if (!free_.empty()) {
      objects_[*free_.begin()] = std::move(object);
      free_.erase(free_.begin());
    } else if (objects_.size() < kMaxHandles) {
      objects_.push_back(std::move(object));
    }
  }
  void CreatePen(const char* rec, std::size_t) {
    U_PEN pen;
    if (!U_WMRCREATEPENINDIRECT_get(rec, &pen)) return;
    Place(TLogPen{pen.Style, static_cast<int>(static_cast<std::int16_t>(pen.Widthw[0])), ColorOf(pen.Color)});
  }
  void CreateBrush(const char* rec, std::size_t) {
    const char* b;
    if (!U_WMRCREATEBRUSHINDIRECT_get(rec, &b)) return;
    const std::uint16_t style = U16(b);
    U_COLORREF color;
    std::memcpy(&color, b + 2, sizeof color);
    if (style == BS_SOLID || style == BS_NULL || style == BS_HATCHED)
      Place(TLogBrush{style, ColorOf(color), U16(b + 6)});
    else
      Place(TPatternBrush{});
  }
  void CreateFont(const char* rec, std::size_t size) {
    constexpr std::size_t kFields = 18, kFaceMax = 32;
    const char* f;
    if (size < 6 + kFields || !U_WMRCREATEFONTINDIRECT_get(rec, &f) || f != rec + 6) return;
    TLogFont font;
    font.Height = I16(f);
    font.Width = I16(f + 2);
    font.Escapement = I16(f + 4);
    font.Orientation = I16(f + 6);
    font.Weight = I16(f + 8);
    font.Italic = f[10] != 0;
    font.Underline = f[11] != 0;
    font.StrikeOut = f[12] != 0;
    font.Charset = static_cast<std::uint8_t>(f[13]);
    font.PitchAndFamily = static_cast<std::uint8_t>(f[17]);
    const char* face = f + kFields;
    const std::size_t room = std::min(kFaceMax, size - 6 - kFields);
    const std::size_t n = std::find(face, face + room, '\0') - face;
    font.FaceName = TextOf(std::string_view(face, n), font.Charset).substr(0, 31);
    Place(font);
  }
  void CreateOther(const char*, std::size_t) { Place(TOtherObject{}); }
  void CreatePatternBrush(const char*, std::size_t) { Place(TPatternBrush{}); }
  TObject* ObjectAt(const char* rec, int (*get)(const char*, std::uint16_t*)) {
    std::uint16_t i;
    if (!get(rec, &i) || i >= objects_.size()) return nullptr;
    return &objects_[i];
  }
  void SelectObject(const char* rec, std::size_t) {
    TObject* o = ObjectAt(rec, U_WMRSELECTOBJECT_get);
    if (!o) return;
    if (auto* p = std::get_if<TLogPen>(o)) {
      st_.Pen = *p;
      SelectPen();
    } else if (auto* b = std::get_if<TLogBrush>(o)) {
      st_.Brush = *b;
      st_.PatternBrush = false;
      SelectBrush();
    } else if (std::holds_alternative<TPatternBrush>(*o)) {
      st_.PatternBrush = true;
      SelectBrush();
    } else if (auto* f = std::get_if<TLogFont>(o)) {
      st_.Font = *f;
      SelectFont();
    }
  }
  void DeleteObject(const char* rec, std::size_t) {
    TObject* o = ObjectAt(rec, U_WMRDELETEOBJECT_get);
    if (!o || std::holds_alternative<std::monostate>(*o)) return;
    *o = std::monostate{};
    free_.insert(static_cast<std::size_t>(o - objects_.data()));
  }

  // ---- lines and shapes
  void MoveTo(const char* rec, std::size_t) {
    U_POINT16 p;
    if (U_WMRMOVETO_get(rec, &p)) device_.MoveTo(X(p.x), Y(p.y));
  }
  void LineTo(const char* rec, std::size_t) {
    U_POINT16 p;
    if (U_WMRLINETO_get(rec, &p)) device_.LineTo(X(p.x), Y(p.y));
  }
  void Rectangle(const char* rec, std::size_t) {
    U_RECT16 r;
    if (U_WMRRECTANGLE_get(rec, &r)) device_.Rectangle(Map(r));
  }
  // Drawn without its rounded corners, which the devices do not draw.
  void RoundRect(const char* rec, std::size_t) {
    std::int16_t w, h;
    U_RECT16 r;
    if (U_WMRROUNDRECT_get(rec, &w, &h, &r)) device_.Rectangle(Map(r));
  }
  void Ellipse(const char* rec, std::size_t) {
    U_RECT16 r;
    if (U_WMRELLIPSE_get(rec, &r)) device_.Ellipse(Map(r));
  }
  const std::vector<TPoint>& MapPoints(const char* data, std::size_t count) {
    points_.resize(count);
    for (std::size_t i = 0; i < count; ++i) points_[i] = {X(I16(data + 4 * i)), Y(I16(data + 4 * i + 2))};
    return points_;
  }
  template <bool Closed>
  void Poly(const char* rec, std::size_t size) {
    std::uint16_t count;
    const char* data;
    const int got = Closed ? U_WMRPOLYGON_get(rec, &count, &data) : U_WMRPOLYLINE_get(rec, &count, &data);
    if (!got || data != rec + 8 || 8 + 4 * std::size_t{count} > size) return;
    const std::vector<TPoint>& pts = MapPoints(data, count);
    if (Closed)
      device_.Polygon(pts.data(), pts.size());
    else
      device_.Polyline(pts.data(), pts.size());
  }
  // Each polygon on its own: a hole one polygon cuts into another is filled.
  void PolyPolygon(const char* rec, std::size_t size) {
    if (size < 8) return;
    const std::size_t polygons = U16(rec + 6);
    std::size_t points = 0;
    if (8 + 2 * polygons > size) return;
    for (std::size_t i = 0; i < polygons; ++i) points += U16(rec + 8 + 2 * i);
    if (8 + 2 * polygons + 4 * points > size) return;
    std::uint16_t n;
    const std::uint16_t* counts;
    const char* data;
    if (!U_WMRPOLYPOLYGON_get(rec, &n, &counts, &data) || data != rec + 8 + 2 * polygons) return;
    for (std::size_t i = 0; i < polygons; ++i) {
      const std::size_t count = U16(rec + 8 + 2 * i);
      const std::vector<TPoint>& pts = MapPoints(data, count);
      device_.Polygon(pts.data(), pts.size());
      data += 4 * count;
    }
  }
  // A fill with the brush, or with black or white; other operations are not drawn.
  void Fill(const U_POINT16& at, const U_POINT16& extent, std::uint32_t rop) {
    const TRect r{X(at.x), Y(at.y), X(at.x + extent.x), Y(at.y + extent.y)};
    if (rop == PATCOPY && !st_.PatternBrush) {
      device_.FillRect(r);
    } else if (rop == BLACKNESS || rop == WHITENESS) {
      device_.SelectBrush({BS_SOLID, rop == BLACKNESS ? clBlack : clWhite, 0});
      device_.FillRect(r);
      SelectBrush();
    }
  }
  void PatBlt(const char* rec, std::size_t) {
    U_POINT16 at, extent;
    std::uint32_t rop;
    if (U_WMRPATBLT_get(rec, &at, &extent, &rop)) Fill(at, extent, rop);
  }

  // ---- text
  // The bytes of a text in the code page of its font's character set (the ANSI one for the
  // default set).
  static std::u16string TextOf(std::string_view bytes, int charset) {
    const int codePage = CodePageOfCharset(charset);
    return CodePageToUtf16(bytes, codePage ? codePage : 1252);
  }
  void DrawText(int x, int y, unsigned options, const TRect* rect, std::string_view bytes, const char* dx) {
    const std::u16string text = TextOf(bytes, st_.Font ? st_.Font->Charset : 0);
    const int* advances = nullptr;
    // The spacing counts bytes: it is kept for a text of one character a byte.
    if (dx && text.size() == bytes.size()) {
      dx_.resize(text.size());
      long long sum = 0;
      int placed = 0;
      for (std::size_t i = 0; i < text.size(); ++i) {
        sum += I16(dx + 2 * i);
        const int next = Clamped(sum * Sx() * scale_);
        dx_[i] = next - placed;
        placed = next;
      }
      advances = dx_.data();
    }
    device_.ExtTextOut(X(x), Y(y), options, rect, text, advances);
  }
  void TextOut(const char* rec, std::size_t size) {
    if (size < 8) return;
    const std::int16_t count = I16(rec + 6);
    if (count < 0 || 8 + Even(count) + 4 > size) return;
    U_POINT16 at;
    std::int16_t length;
    const char* text;
    if (!U_WMRTEXTOUT_get(rec, &at, &length, &text) || text != rec + 8 || length != count) return;
    DrawText(at.x, at.y, 0, nullptr, std::string_view(text, count), nullptr);
  }
  void ExtTextOut(const char* rec, std::size_t size) {
    if (size < 14) return;
    const std::int16_t count = I16(rec + 10);
    const std::uint16_t options = U16(rec + 12);
    const bool hasRect = options & (ETO_OPAQUE | ETO_CLIPPED);
    const std::size_t textAt = 14 + (hasRect ? 8 : 0);
    // Glyph indices are no characters.
    if (count < 0 || (options & ETO_GLYPH_INDEX) || textAt + count > size) return;
    U_POINT16 at;
    std::int16_t length;
    std::uint16_t opts;
    const char* text;
    const std::int16_t* spacing;
    U_RECT16 r{};
    if (!U_WMREXTTEXTOUT_get(rec, &at, &length, &opts, &text, &spacing, &r) || text != rec + textAt || length != count)
      return;
    const std::size_t dxAt = textAt + Even(count);
    const char* dx = dxAt + 2 * std::size_t(count) <= size ? rec + dxAt : nullptr;
    const TRect mapped = Map(r);
    DrawText(at.x, at.y, options & (ETO_OPAQUE | ETO_CLIPPED), hasRect ? &mapped : nullptr,
             std::string_view(text, count), dx);
  }

  // ---- bitmaps
  // The bitmap at dib, which takes what remains of its record: its info block checked and its
  // bits those the info block says (run-length encoded ones what it says, or what remains).
  static std::optional<TDib> DibAt(const char* dib, const char* end) {
    if (dib >= end) return std::nullopt;
    const auto* info = reinterpret_cast<const std::uint8_t*>(dib);
    const std::size_t room = static_cast<std::size_t>(end - dib);
    TDibFormat f;
    try {
      f = ParseDibInfo(info, room);
    } catch (const EInvalidGraphic&) {
      return std::nullopt;
    }
    const std::size_t bitsRoom = room - f.InfoSize;
    const std::uint64_t bits = f.RunLength() ? (f.SizeImage && f.SizeImage <= bitsRoom ? f.SizeImage : bitsRoom)
                                             : std::uint64_t(f.Stride) * f.Height;
    if (bits > bitsRoom) return std::nullopt;
    TDib out;
    out.Info.assign(info, info + f.InfoSize);
    out.Bits.assign(info + f.InfoSize, info + f.InfoSize + bits);
    return out;
  }
  // fromBottom: the source's y counts from the bitmap's last row, as a transfer of bits
  // does (a bottom-up bitmap); else from its top, as a transfer from a device does.
  void Transfer(const U_POINT16& at, const U_POINT16& extent, const U_POINT16& src, const U_POINT16& srcExtent,
                std::uint32_t rop, const TDib& dib, bool fromBottom) {
    const TDibFormat f = ParseDibInfo(dib.Info.data(), dib.Info.size());
    const int top = fromBottom && !f.TopDown ? f.Height - src.y - srcExtent.y : src.y;
    const TRect dest{X(at.x), Y(at.y), X(at.x + extent.x), Y(at.y + extent.y)};
    device_.StretchDIBits(dest, {src.x, top, src.x + srcExtent.x, top + srcExtent.y}, dib, rop);
  }
  void StretchDib(const char* rec, std::size_t size) {
    constexpr std::size_t kDibAt = 28;
    const std::optional<TDib> dib = size > kDibAt ? DibAt(rec + kDibAt, rec + size) : std::nullopt;
    if (!dib) return;
    U_POINT16 at, extent, src, srcExtent;
    std::uint16_t usage;
    std::uint32_t rop;
    const char* px;
    if (!U_WMRSTRETCHDIB_get(rec, &at, &extent, &src, &srcExtent, &usage, &rop, &px) || px != rec + kDibAt) return;
    // Colours as indices into a palette that is not played.
    if (usage == kDibPalColors) return;
    Transfer(at, extent, src, srcExtent, rop, *dib, true);
  }
  // The bitmap forms begin their bitmap at dibAt; a record too short to hold one has none.
  template <bool Stretch>
  void DibBlt(const char* rec, std::size_t size) {
    constexpr std::size_t kDibAt = Stretch ? 26 : 22;
    constexpr std::size_t kMinInfo = 12;
    const bool withBitmap = size >= kDibAt + kMinInfo;
    const std::optional<TDib> dib = withBitmap ? DibAt(rec + kDibAt, rec + size) : std::nullopt;
    if (withBitmap && !dib) return;
    U_POINT16 at, extent, src, srcExtent;
    std::uint32_t rop;
    const char* px = nullptr;
    const int got = Stretch ? U_WMRDIBSTRETCHBLT_get(rec, &at, &extent, &src, &srcExtent, &rop, &px)
                            : U_WMRDIBBITBLT_get(rec, &at, &extent, &src, &rop, &px);
    if (!got || px != (withBitmap ? rec + kDibAt : nullptr)) return;
    if (!Stretch) srcExtent = extent;
    // A transfer without a bitmap is a fill.
    if (dib)
      Transfer(at, extent, src, srcExtent, rop, *dib, false);
    else
      Fill(at, extent, rop);
  }

  const TFrame frame_;
  const double scale_;
  TCanvasDevice& device_;
  int maxFontPixels_ = 16;
  TState st_;
  std::vector<TState> saved_;
  std::vector<TObject> objects_;
  std::set<std::size_t> free_;
  std::vector<TPoint> points_;
  std::vector<int> dx_;
};

const std::array<TPlayer::THandler, 256>& TPlayer::Handlers() {
  static const std::array<THandler, 256> table = [] {
    std::array<THandler, 256> t{};
    t[U_WMR_SETWINDOWORG] = &TPlayer::SetWindowOrg;
    t[U_WMR_SETWINDOWEXT] = &TPlayer::SetWindowExt;
    t[U_WMR_SETVIEWPORTORG] = &TPlayer::SetViewportOrg;
    t[U_WMR_SETVIEWPORTEXT] = &TPlayer::SetViewportExt;
    t[U_WMR_OFFSETWINDOWORG] = &TPlayer::OffsetWindowOrg;
    t[U_WMR_OFFSETVIEWPORTORG] = &TPlayer::OffsetViewportOrg;
    t[U_WMR_SCALEWINDOWEXT] = &TPlayer::ScaleWindowExt;
    t[U_WMR_SCALEVIEWPORTEXT] = &TPlayer::ScaleViewportExt;
    t[U_WMR_SETMAPMODE] = &TPlayer::SetMapMode;
    t[U_WMR_SETTEXTCOLOR] = &TPlayer::SetTextColor;
    t[U_WMR_SETBKCOLOR] = &TPlayer::SetBkColor;
    t[U_WMR_SETBKMODE] = &TPlayer::SetBkMode;
    t[U_WMR_SETTEXTALIGN] = &TPlayer::SetTextAlign;
    t[U_WMR_SETSTRETCHBLTMODE] = &TPlayer::SetStretchBltMode;
    t[U_WMR_SAVEDC] = &TPlayer::SaveDC;
    t[U_WMR_RESTOREDC] = &TPlayer::RestoreDC;
    t[U_WMR_INTERSECTCLIPRECT] = &TPlayer::IntersectClipRect;
    t[U_WMR_SELECTCLIPREGION] = &TPlayer::SelectClipRegion;
    t[U_WMR_CREATEPENINDIRECT] = &TPlayer::CreatePen;
    t[U_WMR_CREATEBRUSHINDIRECT] = &TPlayer::CreateBrush;
    t[U_WMR_CREATEFONTINDIRECT] = &TPlayer::CreateFont;
    t[U_WMR_CREATEPALETTE] = &TPlayer::CreateOther;
    t[U_WMR_CREATEREGION] = &TPlayer::CreateOther;
    t[U_WMR_CREATEPATTERNBRUSH] = &TPlayer::CreatePatternBrush;
    t[U_WMR_DIBCREATEPATTERNBRUSH] = &TPlayer::CreatePatternBrush;
    t[U_WMR_SELECTOBJECT] = &TPlayer::SelectObject;
    t[U_WMR_DELETEOBJECT] = &TPlayer::DeleteObject;
    t[U_WMR_MOVETO] = &TPlayer::MoveTo;
    t[U_WMR_LINETO] = &TPlayer::LineTo;
    t[U_WMR_RECTANGLE] = &TPlayer::Rectangle;
    t[U_WMR_ROUNDRECT] = &TPlayer::RoundRect;
    t[U_WMR_ELLIPSE] = &TPlayer::Ellipse;
    t[U_WMR_POLYGON] = &TPlayer::Poly<true>;
    t[U_WMR_POLYLINE] = &TPlayer::Poly<false>;
    t[U_WMR_POLYPOLYGON] = &TPlayer::PolyPolygon;
    t[U_WMR_PATBLT] = &TPlayer::PatBlt;
    t[U_WMR_TEXTOUT] = &TPlayer::TextOut;
    t[U_WMR_EXTTEXTOUT] = &TPlayer::ExtTextOut;
    t[U_WMR_STRETCHDIB] = &TPlayer::StretchDib;
    t[U_WMR_DIBSTRETCHBLT] = &TPlayer::DibBlt<true>;
    t[U_WMR_DIBBITBLT] = &TPlayer::DibBlt<false>;
    return t;
  }();
  return table;
}

}  // namespace

void PlayRecords(const std::uint8_t* records, std::size_t size, const TFrame& frame, double scale,
                 TCanvasDevice& device) {
  TPlayer player(frame, scale, device);
  player.Play(reinterpret_cast<const char*>(records), size);
}

}  // namespace wmf
