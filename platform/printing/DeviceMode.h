#pragma once
// The driver settings record exchanged with a printer: the fields of the platform's
// device mode that the system reads and writes, with the bits that say which fields the
// driver takes (dmFields). Lengths in tenths of a millimetre, codes as the platform's.
#include <cstdint>
#include <memory>
#include <string>

inline constexpr std::uint32_t DM_ORIENTATION = 0x00000001;
inline constexpr std::uint32_t DM_PAPERSIZE = 0x00000002;
inline constexpr std::uint32_t DM_PAPERLENGTH = 0x00000004;
inline constexpr std::uint32_t DM_PAPERWIDTH = 0x00000008;
inline constexpr std::uint32_t DM_COPIES = 0x00000100;
inline constexpr std::uint32_t DM_DEFAULTSOURCE = 0x00000200;
inline constexpr std::uint32_t DM_PRINTQUALITY = 0x00000400;
inline constexpr std::uint32_t DM_COLOR = 0x00000800;
inline constexpr std::uint32_t DM_DUPLEX = 0x00001000;
inline constexpr std::uint32_t DM_COLLATE = 0x00008000;

inline constexpr std::int16_t DMORIENT_PORTRAIT = 1;
inline constexpr std::int16_t DMORIENT_LANDSCAPE = 2;
inline constexpr std::int16_t DMDUP_SIMPLEX = 1;
inline constexpr std::int16_t DMDUP_VERTICAL = 2;    // bound on the long edge
inline constexpr std::int16_t DMDUP_HORIZONTAL = 3;  // bound on the short edge
inline constexpr std::int16_t DMPAPER_USER = 256;
inline constexpr std::int16_t DMBIN_AUTO = 7;

struct TDeviceMode {
  std::string DeviceName;  // any length
  std::uint32_t Fields = 0;
  std::int16_t Orientation = DMORIENT_PORTRAIT;
  std::int16_t PaperSize = 0;
  std::int16_t PaperLength = 0;  // tenths of a millimetre
  std::int16_t PaperWidth = 0;
  std::int16_t Copies = 1;
  std::int16_t DefaultSource = DMBIN_AUTO;
  std::int16_t Duplex = DMDUP_SIMPLEX;
  std::int16_t Collate = 0;
  bool operator==(const TDeviceMode&) const = default;
};

// Whether two settings give the same sheet: the same paper (the size, or a user's own width
// and length) in the same orientation, with the same bits saying the driver takes them.
// What a printer reports of its sheet (paper, printable area, resolution) follows from these
// alone; copies, collation, duplex and the bin leave it as it is.
inline bool SameSheet(const TDeviceMode& a, const TDeviceMode& b) {
  constexpr std::uint32_t sheetFields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH;
  return (a.Fields & sheetFields) == (b.Fields & sheetFields) && a.Orientation == b.Orientation &&
         a.PaperSize == b.PaperSize && a.PaperLength == b.PaperLength && a.PaperWidth == b.PaperWidth;
}

// The device mode of a selected printer, shared between the printer and whoever asked
// for it (the platform hands out a handle that callers lock and change in place).
using TDeviceModeHandle = std::shared_ptr<TDeviceMode>;
