// The paper and bin tables: driver codes and the dimensions in force (Ledger stored wider
// than long, Note 279 mm long, the three sheets 100 x 100 mm; Custom's code is the
// driver's user-defined size, 256).
#include "output/PrinterSettings.h"
#include "platform/rtl/Rounding.h"

using enum TVXPaperSize;

namespace {
// Each row holds the size, its driver code, and width and length in millimetres. The row index
// must equal the enumeration value, because PaperInfo indexes without searching. Default and
// Custom carry no dimensions of their own, so both measure 0.
constexpr std::array<TVXPaperInfo, kPaperSizeCount> kPaperRows = {{
    {Default, 0, 0, 0},
    {Letter, 1, 215.9L, 279.4L},
    {LetterSmall, 2, 215.9L, 279.4L},
    {Tabloid, 3, 279.4L, 431.8L},
    {Ledger, 4, 431.8L, 279.4L},
    {Legal, 5, 215.9L, 355.6L},
    {Statement, 6, 139.7L, 215.9L},
    {Executive, 7, 190.5L, 254L},
    {A3, 8, 297L, 420L},
    {A4, 9, 210L, 297L},
    {A4Small, 10, 210L, 297L},
    {A5, 11, 148L, 210L},
    {B4, 12, 250L, 354L},
    {B5, 13, 182L, 257L},
    {Folio, 14, 215.9L, 330.2L},
    {Quarto, 15, 215L, 275L},
    {vx10X14, 16, 254L, 355.6L},
    {vx11X17, 17, 279.4L, 431.8L},
    {Note, 18, 215.9L, 279L},
    {Env9, 19, 98.43L, 225.4L},
    {Env10, 20, 104.8L, 241.3L},
    {Env11, 21, 114.3L, 263.5L},
    {Env12, 22, 101.6L, 279.4L},
    {Env14, 23, 127L, 292.1L},
    {CSheet, 24, 100L, 100L},
    {DSheet, 25, 100L, 100L},
    {ESheet, 26, 100L, 100L},
    {Custom, 256, 0, 0},
}};

// Codes 1 and 14 each appear twice, so row order decides what BinOfCode returns for them.
constexpr std::array<TVXBinInfo, kBinCount> kBinRows = {{
    {TVXBin::First, 1}, {TVXBin::Upper, 1}, {TVXBin::Lower, 2}, {TVXBin::Middle, 3},
    {TVXBin::Manual, 4}, {TVXBin::Envelope, 5}, {TVXBin::EnvManual, 6}, {TVXBin::Auto, 7},
    {TVXBin::Tractor, 8}, {TVXBin::SmallFormat, 9}, {TVXBin::LargeFormat, 10},
    {TVXBin::LargeCapacity, 11}, {TVXBin::Cassette, 14}, {TVXBin::Last, 14},
}};

// Evaluated at compile time, so a row inserted in the wrong place stops the build instead of
// shifting every later lookup.
constexpr bool PaperRowsInOrder() {
  for (int i = 0; i < kPaperSizeCount; ++i)
    if (static_cast<int>(kPaperRows[i].Size) != i) return false;
  return true;
}
constexpr bool BinRowsInOrder() {
  for (int i = 0; i < kBinCount; ++i)
    if (static_cast<int>(kBinRows[i].Bin) != i) return false;
  return true;
}
}  // namespace

// One row per value, in the order of the enumerations.
static_assert(static_cast<int>(Custom) + 1 == kPaperSizeCount && PaperRowsInOrder());
static_assert(static_cast<int>(TVXBin::Last) + 1 == kBinCount && BinRowsInOrder());

const std::array<TVXPaperInfo, kPaperSizeCount> kPaperSizes = kPaperRows;
const std::array<TVXBinInfo, kBinCount> kBins = kBinRows;

// These names follow the enumeration order too, but the assertions above do not check them; a new
// size needs its name added at the same place here.
const TEnumInfo PaperSizeNames{{"Default", "Letter", "LetterSmall", "Tabloid", "Ledger", "Legal",
                                "Statement", "Executive", "A3", "A4", "A4Small", "A5", "B4", "B5",
                                "Folio", "Quarto", "vx10X14", "vx11X17", "Note", "Env9", "Env10",
                                "Env11", "Env12", "Env14", "CSheet", "DSheet", "ESheet", "Custom"}};
const TEnumInfo BinNames{{"First", "Upper", "Lower", "Middle", "Manual", "Envelope", "EnvManual",
                          "Auto", "Tractor", "SmallFormat", "LargeFormat", "LargeCapacity",
                          "Cassette", "Last"}};

// No range check: the value must be one of the enumeration's.
const TVXPaperInfo& PaperInfo(TVXPaperSize size) {
  return kPaperSizes[static_cast<std::size_t>(size)];
}

// Paper codes are unique, so at most one row matches: 0 gives Default, 256 gives Custom, and 27 to
// 255 give nothing.
std::optional<TVXPaperSize> PaperSizeOfCode(int code) {
  for (const TVXPaperInfo& p : kPaperSizes)
    if (p.DriverCode == code) return p.Size;
  return std::nullopt;
}

// The first match wins: 1 gives First rather than Upper, 14 gives Cassette rather than Last, and
// the gaps 12 and 13 give nothing. Going from bin to code and back can therefore change the bin,
// as Upper becomes First.
std::optional<TVXBin> BinOfCode(int code) {
  for (const TVXBinInfo& b : kBins)
    if (b.DriverCode == code) return b.Bin;
  return std::nullopt;
}

int BinCode(TVXBin bin) { return kBins[static_cast<std::size_t>(bin)].DriverCode; }

// The result is in tenths of a millimetre: Letter's 215.9 gives 2159, and Env9's 98.43 gives 984
// after rounding.
int PaperNativeWidth(TVXPaperSize size) {
  return static_cast<int>(RoundHalfEven(PaperInfo(size).WidthMM * 10));
}
// Not necessarily the longer side: Ledger gives 2794 here against a width of 4318.
int PaperNativeLength(TVXPaperSize size) {
  return static_cast<int>(RoundHalfEven(PaperInfo(size).LengthMM * 10));
}
