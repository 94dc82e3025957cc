/*
 * Holds a metafile as checked bytes and moves them between streams, memory and a canvas. Bytes
 * from a stream are told apart by their first bytes: a placeable Windows metafile goes through
 * SetWindowsBytes, which plays it into the enhanced form, and the rest goes through SetBytes. Both
 * routes end in SetBytes, so the parsed header, the bytes and the size change together. Drawing
 * uses the enhanced form, while saving prefers the Windows bytes where they are held.
 */
#include "Metafile.h"

#include <limits>

#include "platform/graphics/Canvas.h"
#include "platform/graphics/EmfRecords.h"
#include "platform/graphics/MetafilePlayer.h"
#include "platform/graphics/WindowsMetafile.h"
#include "platform/rtl/Streams.h"

namespace {
// Builds the number byte by byte, so neither the host's byte order nor the alignment of p matters:
// 20 45 4D 46 gives 0x464D4520, the signature.
std::uint32_t U32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
         (std::uint32_t(p[3]) << 24);
}
std::int32_t I32(const std::uint8_t* p) { return static_cast<std::int32_t>(U32(p)); }

// The bounds and the frame are inclusive rectangles; the picture's size is right - left + 1
// and its far edge right + 1. A rectangle for which these leave the 32-bit range describes
// no picture: the header is refused.
bool ExtentFits(const std::int32_t* r) {
  constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
  for (int axis = 0; axis < 2; ++axis) {
    // The subtraction is done in 64 bits: from -2000000000 to 2000000000 the span is 4000000000,
    // which an int could not hold.
    std::int64_t span = std::int64_t(r[axis + 2]) - r[axis];
    if (span < kMin || span + 1 > kMax || r[axis + 2] == kMax) return false;
  }
  return true;
}
}  // namespace

// Reads the fixed fields at their offsets, all within the first 88 bytes. Bytes is not compared
// with size here, because LoadFromStream passes the head alone; SetBytes makes that comparison.
TEmfHeader TMetafile::ParseHeader(const std::uint8_t* data, std::size_t size) {
  if (size < kEmfHeaderMinSize) throw EInvalidGraphic(kInvalidMetafile);
  TEmfHeader h;
  if (U32(data) != kEmrHeader) throw EInvalidGraphic(kInvalidMetafile);
  h.Size = U32(data + 4);
  for (int i = 0; i < 4; ++i) h.Bounds[i] = I32(data + 8 + 4 * i);
  for (int i = 0; i < 4; ++i) h.Frame[i] = I32(data + 24 + 4 * i);
  if (U32(data + 40) != kEmfSignature) throw EInvalidGraphic(kInvalidMetafile);
  h.Version = U32(data + 44);
  h.Bytes = U32(data + 48);
  h.Records = U32(data + 52);
  h.Handles = static_cast<std::uint16_t>(data[56] | (data[57] << 8));
  h.DescriptionLength = U32(data + 60);
  h.DescriptionOffset = U32(data + 64);
  h.PaletteEntries = U32(data + 68);
  h.DevicePixels[0] = I32(data + 72);
  h.DevicePixels[1] = I32(data + 76);
  h.DeviceMillimeters[0] = I32(data + 80);
  h.DeviceMillimeters[1] = I32(data + 84);
  // Bytes is at least Size, and Size at least 88, so LoadFromStream can subtract the head from
  // Bytes without wrapping below zero.
  if (h.Size < kEmfHeaderMinSize || h.Size % 4 != 0 || h.Bytes < h.Size || h.Bytes % 4 != 0 ||
      h.Bytes > kEmfMaxBytes || h.Records < 1)
    throw EInvalidGraphic(kInvalidMetafile);
  if (!ExtentFits(h.Bounds) || !ExtentFits(h.Frame))
    throw emf::EInvalidMetafile(0, 0, "the header's bounds or frame leave the coordinate range");
  return h;
}

// The checks come before the first assignment, so refused bytes leave the metafile as it was.
void TMetafile::SetBytes(std::vector<std::uint8_t> bytes) {
  TEmfHeader h = ParseHeader(bytes.data(), bytes.size());
  if (h.Bytes != bytes.size()) throw EInvalidGraphic(kInvalidMetafile);
  emf::CheckFraming(bytes.data(), bytes.size());
  header_ = h;
  bytes_ = std::move(bytes);
  windowsBytes_.clear();
  // The bounds include their far edge: 0 to 799 is 800 pixels.
  width_ = h.Bounds[2] - h.Bounds[0] + 1;
  height_ = h.Bounds[3] - h.Bounds[1] + 1;
}

// SetBytes has to run first: it clears windowsBytes_ and takes the size from the bounds, and both
// are then replaced with the Windows metafile's own.
void TMetafile::SetWindowsBytes(std::vector<std::uint8_t> bytes) {
  wmf::TEnhancedForm form = wmf::PlayIntoEnhanced(bytes);
  SetBytes(std::move(form.Emf));
  windowsBytes_ = std::move(bytes);
  width_ = form.ScreenSize.cx;
  height_ = form.ScreenSize.cy;
}

void TMetafile::Clear() {
  bytes_.clear();
  windowsBytes_.clear();
  header_ = TEmfHeader{};
}

void TMetafile::LoadFromStream(TStream& stream) {
  std::uint8_t head[kEmfHeaderMinSize];
  const std::int64_t start = stream.Position();
  const std::int64_t got = stream.Read(head, sizeof head);
  // This test precedes the check for a full head, since a Windows metafile may be shorter than 88
  // bytes. Its reader starts again from the first byte, hence the step back to start.
  if (got >= 4 && wmf::IsPlaceable(head, static_cast<std::size_t>(got))) {
    stream.SetPosition(start);
    SetWindowsBytes(wmf::ReadPlaceable(stream));
    return;
  }
  if (got != static_cast<std::int64_t>(sizeof head)) throw EInvalidGraphic(kInvalidMetafile);
  TEmfHeader h = ParseHeader(head, sizeof head);
  // The rest is read as it arrives: a header claiming more than the stream holds fails
  // without first allocating what it claims.
  std::vector<std::uint8_t> bytes(head, head + sizeof head);
  if (!ReadGrowing(stream, bytes, h.Bytes - sizeof head)) throw EInvalidGraphic(kInvalidMetafile);
  SetBytes(std::move(bytes));
}

void TMetafile::SaveToStream(TStream& stream) const {
  const std::vector<std::uint8_t>& own = Enhanced() ? bytes_ : windowsBytes_;
  if (!own.empty()) stream.WriteBuffer(own.data(), static_cast<std::int64_t>(own.size()));
}

void TMetafile::Draw(TCanvas& canvas, const TRect& rect) const {
  if (Empty() || !canvas.Device()) return;
  PlayMetafile(*this, *canvas.Device(), rect);
}
