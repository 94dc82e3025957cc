#pragma once
// The platform's font: name, height (negative: the character height in pixels; positive:
// the cell height), size in points at the font's resolution, style, character set, pitch
// and colour. A persistent object, so window definitions set it as Font.Name and so on.
#include <QFont>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/classes/ClassInfo.h"
#include "platform/classes/Persistent.h"
#include "platform/graphics/Color.h"

enum class TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle>;
enum class TFontPitch { fpDefault, fpVariable, fpFixed };
using TFontCharset = std::uint8_t;

inline constexpr TFontCharset ANSI_CHARSET = 0;
inline constexpr TFontCharset DEFAULT_CHARSET = 1;
inline constexpr TFontCharset CHINESEBIG5_CHARSET = 136;

class TFont : public TPersistent {
 public:
  TFont();
  TFont(const TFont& other);
  TFont& operator=(const TFont& other);

  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  const std::string& Name() const { return name_; }
  void SetName(const std::string& v);
  int Height() const { return height_; }
  void SetHeight(int v);
  // Points: -Height * 72 / PixelsPerInch, rounded as the platform's MulDiv rounds.
  int Size() const;
  void SetSize(int points);
  TFontStyles Style() const { return style_; }
  void SetStyle(TFontStyles v);
  TFontCharset Charset() const { return charset_; }
  void SetCharset(TFontCharset v);
  TFontPitch Pitch() const { return pitch_; }
  void SetPitch(TFontPitch v);
  TColor Color() const { return color_; }
  void SetColor(TColor v);
  int PixelsPerInch() const { return pixelsPerInch_; }
  void SetPixelsPerInch(int v) { pixelsPerInch_ = v > 0 ? v : 96; }

  void Assign(const TPersistent& source) override;
  bool operator==(const TFont& other) const;

  // Told after every change (controls repaint, printables re-measure).
  std::function<void()> OnChange;

  // The Qt font at a device resolution: a negative height is the character height in
  // that device's pixels, scaled from this font's own resolution.
  QFont ToQFont(int deviceDpi) const;

 private:
  void Changed();
  std::string name_ = "MS Sans Serif";
  int height_ = -11;
  TFontStyles style_;
  TFontCharset charset_ = DEFAULT_CHARSET;
  TFontPitch pitch_ = TFontPitch::fpDefault;
  TColor color_ = clWindowText;
  int pixelsPerInch_;
};

int MulDiv(int number, int numerator, int denominator);
extern const TEnumInfo FontStyleNames;
extern const TEnumInfo FontPitchNames;
