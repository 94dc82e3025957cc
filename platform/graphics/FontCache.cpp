/*
 * Supplies Qt fonts and text widths for logical fonts. FontEntryFor finds or builds a TFontEntry
 * in a per-thread cache; building one goes through LogFontToQFont, and single-unit advances are
 * measured on first use and kept. The width methods add up fractional advances and round the sums.
 * A reference from FontEntryFor lasts until the thread's cache is emptied, which changes the
 * number FontCacheGeneration returns.
 */
#include "FontCache.h"

#include <QFontMetrics>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "platform/graphics/Font.h"
#include "platform/rtl/QtText.h"

namespace {

constexpr float kUnknown = -1.0f;

QFont BaseFont(const TLogFont& lf, int pixelSize) {
  QFont f(QString::fromStdU16String(lf.FaceName));
  f.setPixelSize(std::max(1, pixelSize));
  // Weight 0 counts as normal; the clamp keeps other values within the 1 to 1000 that Qt takes.
  f.setWeight(static_cast<QFont::Weight>(std::clamp(lf.Weight == 0 ? FW_NORMAL : lf.Weight, 1, 1000)));
  f.setItalic(lf.Italic);
  f.setUnderline(lf.Underline);
  f.setStrikeOut(lf.StrikeOut);
  // The platform's text output does not kern; measuring and drawing agree without it.
  f.setKerning(false);
  if ((lf.PitchAndFamily & 3) == 1) f.setFixedPitch(true);
  return f;
}

// Equal keys must hash alike, so a field may be mixed in only if the equality of TLogFont compares
// it too.
struct KeyHash {
  std::size_t operator()(const TLogFont& f) const {
    std::size_t h = std::hash<std::u16string>()(f.FaceName);
    auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
    mix(static_cast<std::size_t>(f.Height));
    mix(static_cast<std::size_t>(f.Weight));
    mix(static_cast<std::size_t>(f.Width));
    mix((f.Italic ? 1u : 0u) | (f.Underline ? 2u : 0u) | (f.StrikeOut ? 4u : 0u) |
        (unsigned(f.Charset) << 3) | (unsigned(f.PitchAndFamily) << 11));
    return h;
  }
};

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

QFont LogFontToQFont(const TLogFont& lf) {
  // No page draws text taller than this; a recorded font beyond it comes from a damaged file.
  constexpr int kMaxPixels = 16384;
  // Clamping first also keeps the negation below from overflowing on the smallest int.
  int height = std::clamp(lf.Height, -kMaxPixels, kMaxPixels);
  if (height < 0) return BaseFont(lf, -height);
  if (height == 0) return BaseFont(lf, 13);
  // A cell height: find the pixel size whose ascent plus descent is that height.
  QFont probe = BaseFont(lf, height);
  QFontMetricsF m(probe);
  double cell = m.ascent() + m.descent();
  // Assumes the cell grows in proportion to the pixel size: for height 16 and a probe cell of 20,
  // 256 / 20 + 0.5 is cut to 13.
  int size = cell > 0 ? static_cast<int>(double(height) * height / cell + 0.5) : height;
  return BaseFont(lf, std::clamp(size, 1, kMaxPixels));
}

TLogFont LogFontOf(const TFont& font) {
  TLogFont lf;
  lf.Height = font.Height();
  lf.Weight = font.Style().Contains(TFontStyle::fsBold) ? FW_BOLD : FW_NORMAL;
  lf.Italic = font.Style().Contains(TFontStyle::fsItalic);
  lf.Underline = font.Style().Contains(TFontStyle::fsUnderline);
  lf.StrikeOut = font.Style().Contains(TFontStyle::fsStrikeOut);
  lf.Charset = font.Charset();
  lf.PitchAndFamily = font.Pitch() == TFontPitch::fpFixed ? 1 : font.Pitch() == TFontPitch::fpVariable ? 2 : 0;
  // A LOGFONT face name has room for 31 units and a terminator.
  lf.FaceName = ToQString(font.Name()).left(31).toStdU16String();
  return lf;
}

TFontEntry::TFontEntry(const TLogFont& lf) : font_(LogFontToQFont(lf)), metrics_(font_) {
  ascii_.fill(kUnknown);
  QFontMetrics im(font_);
  tm_.Ascent = im.ascent();
  tm_.Descent = im.descent();
  tm_.Height = tm_.Ascent + tm_.Descent;
  tm_.InternalLeading = std::max(0, tm_.Height - font_.pixelSize());
  tm_.AveCharWidth = im.averageCharWidth();
}

// The index must lie within the text. A low surrogate adds 0 because its pair was counted on the
// first unit; an unpaired surrogate also gives 0. Although const, this fills the mutable tables
// without a lock, so an entry must stay on the thread that fetched it.
double TFontEntry::Advance(std::u16string_view text, std::size_t i) const {
  char16_t c = text[i];
  if (c < 128) {
    float& a = ascii_[c];
    if (a == kUnknown) a = static_cast<float>(metrics_.horizontalAdvance(QChar(c)));
    return a;
  }
  if (IsLowSurrogate(c)) return 0;
  if (IsHighSurrogate(c)) {
    if (i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      QString pair(reinterpret_cast<const QChar*>(text.data() + i), 2);
      return metrics_.horizontalAdvance(pair);
    }
    return 0;
  }
  auto it = other_.find(c);
  if (it != other_.end()) return it->second;
  // Bounds the table for texts with many different characters; a dropped advance is simply
  // measured again.
  if (other_.size() > 4096) other_.clear();
  float a = static_cast<float>(metrics_.horizontalAdvance(QChar(c)));
  other_.emplace(c, a);
  return a;
}

double TFontEntry::TextAdvance(std::u16string_view text) const {
  double sum = 0;
  for (std::size_t i = 0; i < text.size(); ++i) sum += Advance(text, i);
  return sum;
}

int TFontEntry::TextWidth(std::u16string_view text) const {
  return static_cast<int>(std::floor(TextAdvance(text) + 0.5));
}

int TFontEntry::AsciiTextWidth(std::string_view text) const {
  double sum = 0;
  for (unsigned char c : text) {
    // The mask keeps the index inside the 128 slots, which are shared with Advance.
    float& a = ascii_[c & 0x7F];
    if (a == kUnknown) a = static_cast<float>(metrics_.horizontalAdvance(QChar(c & 0x7F)));
    sum += a;
  }
  return static_cast<int>(std::floor(sum + 0.5));
}

void TFontEntry::Advances(std::u16string_view text, std::vector<int>& dx) const {
  dx.resize(text.size());
  double sum = 0;
  int placed = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    sum += Advance(text, i);
    int next = static_cast<int>(std::floor(sum + 0.5));
    dx[i] = next - placed;
    placed = next;
  }
}

namespace {
thread_local std::uint64_t cacheGeneration = 0;
}

std::uint64_t FontCacheGeneration() { return cacheGeneration; }

const TFontEntry& FontEntryFor(const TLogFont& font) {
  thread_local std::unordered_map<TLogFont, std::unique_ptr<TFontEntry>, KeyHash> cache;
  thread_local const TLogFont* lastKey = nullptr;
  thread_local const TFontEntry* lastEntry = nullptr;
  // Consecutive requests for one font skip the hash. Both pointers stay good while the map grows,
  // since its nodes do not move.
  if (lastKey && *lastKey == font) return *lastEntry;
  auto it = cache.find(font);
  if (it == cache.end()) {
    // A report uses a handful of fonts; a bound keeps a long-running program from growing.
    if (cache.size() >= 256) {
      cache.clear();
      // Makes each TFontEntryRef on this thread fetch its entry again instead of using a destroyed
      // one.
      ++cacheGeneration;
    }
    it = cache.emplace(font, std::make_unique<TFontEntry>(font)).first;
  }
  lastKey = &it->first;
  lastEntry = it->second.get();
  return *lastEntry;
}
