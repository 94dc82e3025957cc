/*
 * Resolves colour values to plain RGB and translates between colours and their identifiers. Two
 * constant tables do the work: one pairs values with names and is searched from the top in both
 * directions, the other is indexed by system colour number. Nothing here is changed at run time,
 * and unknown names or values give an empty result.
 */
#include "Color.h"

#include <array>

#include "platform/rtl/CodePage.h"

namespace {

struct NamedColor {
  TColor Value;
  const char* Name;
};

// A colour constant missing from this list has no identifier in either direction. Each value
// appears once, so the order affects only the search time.
constexpr NamedColor kNames[] = {
    {clBlack, "clBlack"}, {clMaroon, "clMaroon"}, {clGreen, "clGreen"}, {clOlive, "clOlive"},
    {clNavy, "clNavy"}, {clPurple, "clPurple"}, {clTeal, "clTeal"}, {clGray, "clGray"},
    {clSilver, "clSilver"}, {clRed, "clRed"}, {clLime, "clLime"}, {clYellow, "clYellow"},
    {clBlue, "clBlue"}, {clFuchsia, "clFuchsia"}, {clAqua, "clAqua"}, {clWhite, "clWhite"},
    {clScrollBar, "clScrollBar"}, {clBackground, "clBackground"},
    {clActiveCaption, "clActiveCaption"}, {clInactiveCaption, "clInactiveCaption"},
    {clMenu, "clMenu"}, {clWindow, "clWindow"}, {clWindowFrame, "clWindowFrame"},
    {clMenuText, "clMenuText"}, {clWindowText, "clWindowText"}, {clCaptionText, "clCaptionText"},
    {clActiveBorder, "clActiveBorder"}, {clInactiveBorder, "clInactiveBorder"},
    {clAppWorkSpace, "clAppWorkSpace"}, {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"}, {clBtnFace, "clBtnFace"}, {clBtnShadow, "clBtnShadow"},
    {clGrayText, "clGrayText"}, {clBtnText, "clBtnText"},
    {clInactiveCaptionText, "clInactiveCaptionText"}, {clBtnHighlight, "clBtnHighlight"},
    {cl3DDkShadow, "cl3DDkShadow"}, {cl3DLight, "cl3DLight"}, {clInfoText, "clInfoText"},
    {clInfoBk, "clInfoBk"}, {clNone, "clNone"}, {clDefault, "clDefault"},
};

// The classic desktop scheme, one entry per system colour index 0..24.
constexpr std::array<TColor, 25> kSystemRGB = {
    RGBColor(0xC8, 0xC8, 0xC8), RGBColor(0x00, 0x00, 0x00), RGBColor(0x0A, 0x24, 0x6A),
    RGBColor(0x80, 0x80, 0x80), RGBColor(0xD4, 0xD0, 0xC8), RGBColor(0xFF, 0xFF, 0xFF),
    RGBColor(0x00, 0x00, 0x00), RGBColor(0x00, 0x00, 0x00), RGBColor(0x00, 0x00, 0x00),
    RGBColor(0xFF, 0xFF, 0xFF), RGBColor(0xD4, 0xD0, 0xC8), RGBColor(0xD4, 0xD0, 0xC8),
    RGBColor(0x80, 0x80, 0x80), RGBColor(0x0A, 0x24, 0x6A), RGBColor(0xFF, 0xFF, 0xFF),
    RGBColor(0xD4, 0xD0, 0xC8), RGBColor(0x80, 0x80, 0x80), RGBColor(0x80, 0x80, 0x80),
    RGBColor(0x00, 0x00, 0x00), RGBColor(0xD4, 0xD0, 0xC8), RGBColor(0xFF, 0xFF, 0xFF),
    RGBColor(0x40, 0x40, 0x40), RGBColor(0xD4, 0xD0, 0xC8), RGBColor(0x00, 0x00, 0x00),
    RGBColor(0xFF, 0xFF, 0xE1),
};

}  // namespace

TColor ColorToRGB(TColor c) {
  if (IsSystemColor(c)) {
    unsigned index = static_cast<std::uint32_t>(c) & 0xFF;
    // An index past the table, such as 30, gives black.
    return index < kSystemRGB.size() ? kSystemRGB[index] : clBlack;
  }
  // Dropping the top byte also gives the special values a colour: clNone, 0x1FFFFFFF, becomes
  // white and clDefault, 0x20000000, becomes black.
  return c & 0x00FFFFFF;
}

std::optional<std::int64_t> IdentToColor(std::string_view ident) {
  for (const NamedColor& n : kNames)
    if (SameText(n.Name, ident)) return n.Value;
  return std::nullopt;
}

// The comparison is made in 64 bits, and system colours are negative as TColor. So clWindow
// matches as -2147483643, the value IdentToColor returns, and not as the positive 0x80000005.
std::optional<std::string> ColorToIdent(std::int64_t color) {
  for (const NamedColor& n : kNames)
    if (n.Value == color) return std::string(n.Name);
  return std::nullopt;
}
