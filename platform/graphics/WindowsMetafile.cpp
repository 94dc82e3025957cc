#include "WindowsMetafile.h"

#include <algorithm>
#include <cstdlib>

#include "platform/graphics/Metafile.h"
#include "platform/graphics/MetafileCanvas.h"
#include "platform/graphics/Screen.h"
#include "platform/graphics/WmfPlayer.h"
#include "platform/rtl/Rounding.h"
#include "platform/rtl/Streams.h"

namespace wmf {

namespace {

[[noreturn]] void Invalid() { throw EInvalidGraphic(kInvalidMetafile); }

std::uint32_t U32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
         (std::uint32_t(p[3]) << 24);
}
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::int16_t I16(const std::uint8_t* p) { return static_cast<std::int16_t>(U16(p)); }

constexpr std::uint16_t kEndOfFile = 0x0000;
// Logical units an inch when the header gives none.
constexpr int kDefaultInch = 1440;
// The recording's resolution: the metafile's own units, but no coarser than the screen (so
// nothing is lost that a page shows) and no finer than 1440 dpi (so fonts stay of a size a
// glyph cache holds).
constexpr int kMinRecordingDpi = 96;
constexpr int kMaxRecordingDpi = 1440;

// The headers: the frame (normalized) and its units, and the size of the handle table.
TFrame ReadFrame(const std::vector<std::uint8_t>& wmf) {
  if (wmf.size() < kPlaceableSize + kHeaderSize || !IsPlaceable(wmf.data(), wmf.size())) Invalid();
  const std::uint8_t* p = wmf.data();
  const int left = I16(p + 6), top = I16(p + 8), right = I16(p + 10), bottom = I16(p + 12);
  const std::uint8_t* h = p + kPlaceableSize;
  const std::uint16_t type = U16(h), headerWords = U16(h + 2);
  if ((type != 1 && type != 2) || headerWords != kHeaderSize / 2) Invalid();
  TFrame f;
  f.Box = {std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
  if (f.Box.IsEmpty()) Invalid();
  f.Inch = U16(p + 14) ? U16(p + 14) : kDefaultInch;
  f.Handles = U16(h + 10);
  return f;
}

}  // namespace

bool IsPlaceable(const std::uint8_t* data, std::size_t size) {
  return size >= 4 && U32(data) == kPlaceableKey;
}

std::vector<std::uint8_t> ReadPlaceable(TStream& stream) {
  std::vector<std::uint8_t> bytes;
  if (!ReadGrowing(stream, bytes, kPlaceableSize + kHeaderSize) || !IsPlaceable(bytes.data(), bytes.size())) Invalid();
  // Record by record: size (in 16-bit words, with the size and type fields) and type.
  for (;;) {
    const std::size_t at = bytes.size();
    std::uint8_t head[6];
    const std::int64_t n = stream.Read(head, sizeof head);
    if (n == 0) break;  // a writer that left the end-of-file record out
    if (n != static_cast<std::int64_t>(sizeof head)) Invalid();
    const std::uint64_t size = std::uint64_t{U32(head)} * 2;
    if (size < sizeof head || at + size > kEmfMaxBytes) Invalid();
    bytes.insert(bytes.end(), head, head + sizeof head);
    if (!ReadGrowing(stream, bytes, size - sizeof head)) Invalid();
    if (U16(head + 4) == kEndOfFile) break;
  }
  return bytes;
}

TEnhancedForm PlayIntoEnhanced(const std::vector<std::uint8_t>& wmf) {
  const TFrame frame = ReadFrame(wmf);
  const int dpi = std::clamp(frame.Inch, kMinRecordingDpi, kMaxRecordingDpi);
  const long double scale = static_cast<long double>(dpi) / frame.Inch;
  const TSize size{std::max(1, static_cast<int>(RoundHalfEven(frame.Box.Width() * scale))),
                   std::max(1, static_cast<int>(RoundHalfEven(frame.Box.Height() * scale)))};
  TEmfRecorder recorder(size, dpi, dpi);
  PlayRecords(wmf.data() + kPlaceableSize + kHeaderSize, wmf.size() - kPlaceableSize - kHeaderSize, frame,
              static_cast<double>(scale), recorder);
  TEnhancedForm out;
  out.Emf = recorder.Finish();
  const long double screen = ScreenPixelsPerInch();
  out.ScreenSize = {std::max(1, static_cast<int>(RoundHalfEven(frame.Box.Width() * screen / frame.Inch))),
                    std::max(1, static_cast<int>(RoundHalfEven(frame.Box.Height() * screen / frame.Inch)))};
  return out;
}

}  // namespace wmf
