#pragma once
// Qt fonts for logical fonts, in device pixels, with their metrics and per-character
// advances. Text is measured from these on every device, so a page laid out at one
// resolution measures the same wherever it is laid out. Each thread keeps its own cache
// (QFont and QFontMetricsF are reentrant, not shared between threads), so a worker thread
// that generates pages measures without locks.
#include <QFont>
#include <QFontMetricsF>
#include <array>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/graphics/Device.h"

class TFont;

class TFontEntry {
 public:
  explicit TFontEntry(const TLogFont& font);
  const QFont& Font() const { return font_; }
  const QFontMetricsF& Metrics() const { return metrics_; }
  const TTextMetric& Metric() const { return tm_; }
  // Advance of one UTF-16 unit (a surrogate pair's advance sits on its first unit).
  double Advance(std::u16string_view text, std::size_t index) const;
  // Width of a text: the advances summed (as drawn: no kerning), and that rounded once.
  double TextAdvance(std::u16string_view text) const;
  int TextWidth(std::u16string_view text) const;
  // The same for a text of ASCII characters given as its bytes, with no conversion.
  int AsciiTextWidth(std::string_view text) const;
  // One integer advance per UTF-16 unit whose running sums stay within half a pixel of
  // the exact advances (what a recorded drawing's spacing array carries).
  void Advances(std::u16string_view text, std::vector<int>& dx) const;

 private:
  QFont font_;
  QFontMetricsF metrics_;
  TTextMetric tm_;
  mutable std::array<float, 128> ascii_;
  mutable std::unordered_map<char16_t, float> other_;
};

// The entry for a logical font on the calling thread. The cache is bounded: when full it
// starts afresh, and entries handed out before are gone (FontCacheGeneration counts these).
const TFontEntry& FontEntryFor(const TLogFont& font);
std::uint64_t FontCacheGeneration();

// A device's hold on the entry of its selected font, fetched again after the thread's
// cache started afresh: measuring other fonts between two texts (a rich text of hundreds
// of formats) must not leave the device with an entry that is gone.
class TFontEntryRef {
 public:
  const TFontEntry& Get(const TLogFont& font) {
    if (!entry_ || generation_ != FontCacheGeneration()) {
      entry_ = &FontEntryFor(font);
      generation_ = FontCacheGeneration();
    }
    return *entry_;
  }
  bool Held() const { return entry_ != nullptr; }
  void Reset() { entry_ = nullptr; }

 private:
  const TFontEntry* entry_ = nullptr;
  std::uint64_t generation_ = 0;
};

// The Qt font of a logical font: a negative height is the character height in pixels, a
// positive one the cell height (ascent plus descent), as the platform's fonts take them.
QFont LogFontToQFont(const TLogFont& font);
// The logical font of a platform font at that font's own resolution.
TLogFont LogFontOf(const TFont& font);
