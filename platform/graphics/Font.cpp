/*
 * Holds a font's properties and turns them into a QFont for a device. The setters compare, store
 * and then call Changed, which runs OnChange; Assign copies the values together and reports once.
 * Height is what is stored: Size and SetSize convert it to and from points through MulDiv and
 * pixelsPerInch_, and ToQFont scales it to the device's resolution.
 */
#include "Font.h"

#include <cstdlib>

#include "platform/graphics/Screen.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/QtText.h"

const TEnumInfo FontStyleNames{{"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"}};
const TEnumInfo FontPitchNames{{"fpDefault", "fpVariable", "fpFixed"}};

namespace {

struct NamedCharset {
  int Value;
  const char* Name;
};
constexpr NamedCharset kCharsets[] = {
    {0, "ANSI_CHARSET"},         {1, "DEFAULT_CHARSET"},     {2, "SYMBOL_CHARSET"},
    {77, "MAC_CHARSET"},         {128, "SHIFTJIS_CHARSET"},  {129, "HANGEUL_CHARSET"},
    {130, "JOHAB_CHARSET"},      {134, "GB2312_CHARSET"},    {136, "CHINESEBIG5_CHARSET"},
    {161, "GREEK_CHARSET"},      {162, "TURKISH_CHARSET"},   {163, "VIETNAMESE_CHARSET"},
    {177, "HEBREW_CHARSET"},     {178, "ARABIC_CHARSET"},    {186, "BALTIC_CHARSET"},
    {204, "RUSSIAN_CHARSET"},    {222, "THAI_CHARSET"},      {238, "EASTEUROPE_CHARSET"},
    {255, "OEM_CHARSET"},
};

std::optional<std::int64_t> IdentToCharset(std::string_view s) {
  for (const auto& c : kCharsets)
    if (SameText(c.Name, s)) return c.Value;
  return std::nullopt;
}
std::optional<std::string> CharsetToIdent(std::int64_t v) {
  for (const auto& c : kCharsets)
    if (c.Value == v) return std::string(c.Name);
  return std::nullopt;
}

}  // namespace

// Works in 64 bits and rounds halves away from zero. The sign is taken off first because integer
// division cuts towards zero: MulDiv(-11, 72, 96) takes 792 + 48 = 840, divides by 96 to get 8 and
// returns -8. A zero denominator gives -1, which looks the same as a true result of -1.
int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  long long p = static_cast<long long>(number) * numerator;
  long long half = std::llabs(denominator) / 2;
  bool negative = (p < 0) != (denominator < 0);
  long long q = (std::llabs(p) + half) / std::llabs(denominator);
  return static_cast<int>(negative ? -q : q);
}

const TClassInfo& TFont::StaticClass() {
  // Built on the first call. Size is marked NotStored because it is derived from Height, which
  // already carries the value.
  static const TClassInfo info(
      "TFont", &TPersistent::StaticClass(), nullptr,
      {props::Integer<TFont>("Charset", &TFont::Charset, &TFont::SetCharset, std::nullopt)
           .WithIdents(IdentToCharset, CharsetToIdent),
       props::Integer<TFont>("Color", &TFont::Color, &TFont::SetColor, std::nullopt)
           .WithIdents(IdentToColor, ColorToIdent),
       props::Integer<TFont>("Height", &TFont::Height, &TFont::SetHeight, std::nullopt),
       props::String<TFont>("Name", &TFont::Name, &TFont::SetName, std::nullopt),
       props::Enum<TFont, TFontPitch>("Pitch", FontPitchNames, &TFont::Pitch, &TFont::SetPitch,
                                      TFontPitch::fpDefault),
       props::Integer<TFont>("Size", &TFont::Size, &TFont::SetSize, std::nullopt).NotStored(),
       props::Set<TFont, TFontStyle>("Style", FontStyleNames, &TFont::Style, &TFont::SetStyle,
                                     std::nullopt)});
  return info;
}

TFont::TFont() : pixelsPerInch_(ScreenPixelsPerInch()) {}

// Takes over the source's resolution, so the height needs no scaling. OnChange is not copied: the
// new font starts with no listener.
TFont::TFont(const TFont& other)
    : TPersistent(),
      name_(other.name_),
      height_(other.height_),
      style_(other.style_),
      charset_(other.charset_),
      pitch_(other.pitch_),
      color_(other.color_),
      pixelsPerInch_(other.pixelsPerInch_) {}

TFont& TFont::operator=(const TFont& other) {
  Assign(other);
  return *this;
}

void TFont::Changed() {
  if (OnChange) OnChange();
}

void TFont::SetName(const std::string& v) {
  if (v.empty() || v == name_) return;
  name_ = v;
  Changed();
}
void TFont::SetHeight(int v) {
  if (v == height_) return;
  height_ = v;
  Changed();
}
// A positive cell height gives a negative size: 16 at 96 per inch is -12.
int TFont::Size() const { return -MulDiv(height_, 72, pixelsPerInch_); }
// Points that round to the current height report no change: 8 at 96 per inch is -11, the default
// height.
void TFont::SetSize(int points) { SetHeight(-MulDiv(points, pixelsPerInch_, 72)); }
void TFont::SetStyle(TFontStyles v) {
  if (v == style_) return;
  style_ = v;
  Changed();
}
void TFont::SetCharset(TFontCharset v) {
  if (v == charset_) return;
  charset_ = v;
  Changed();
}
void TFont::SetPitch(TFontPitch v) {
  if (v == pitch_) return;
  pitch_ = v;
  Changed();
}
void TFont::SetColor(TColor v) {
  if (v == color_) return;
  color_ = v;
  Changed();
}

// The target keeps its own resolution and OnChange. Between resolutions the height passes through
// whole points: -11 at 96 per inch is 8 points, which at 192 becomes -21, not -22. Self-assignment
// returns silently; another font triggers Changed even when its values are the same.
void TFont::Assign(const TPersistent& source) {
  if (auto* f = dynamic_cast<const TFont*>(&source)) {
    if (f == this) return;
    name_ = f->name_;
    // The height follows the point size when the resolutions differ.
    height_ = f->pixelsPerInch_ == pixelsPerInch_ ? f->height_ : -MulDiv(f->Size(), pixelsPerInch_, 72);
    style_ = f->style_;
    charset_ = f->charset_;
    pitch_ = f->pitch_;
    color_ = f->color_;
    Changed();
    return;
  }
  TPersistent::Assign(source);
}

// Leaves out pixelsPerInch_, so equal fonts can differ in point size.
bool TFont::operator==(const TFont& o) const {
  return name_ == o.name_ && height_ == o.height_ && style_ == o.style_ &&
         charset_ == o.charset_ && pitch_ == o.pitch_ && color_ == o.color_;
}

QFont TFont::ToQFont(int deviceDpi) const {
  QFont f(ToQString(name_));
  int h = height_;
  if (h < 0) {
    // Qt does not accept a pixel size below 1, and a small height on a coarse device can round to
    // 0.
    f.setPixelSize(std::max(1, MulDiv(-h, deviceDpi, pixelsPerInch_)));
  } else if (h > 0) {
    // A cell height includes the internal leading; about 1/8 of it for common faces.
    f.setPixelSize(std::max(1, MulDiv(h * 7 / 8, deviceDpi, pixelsPerInch_)));
  } else {
    // With no height set, the result is 13 pixels at 96 per inch, so 26 at 192, whatever the
    // font's own resolution.
    f.setPixelSize(std::max(1, MulDiv(13, deviceDpi, 96)));
  }
  f.setBold(style_.Contains(TFontStyle::fsBold));
  f.setItalic(style_.Contains(TFontStyle::fsItalic));
  f.setUnderline(style_.Contains(TFontStyle::fsUnderline));
  f.setStrikeOut(style_.Contains(TFontStyle::fsStrikeOut));
  if (pitch_ == TFontPitch::fpFixed) f.setFixedPitch(true);
  return f;
}
