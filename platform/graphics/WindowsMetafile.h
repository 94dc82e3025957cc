#pragma once
// Placeable Windows metafiles: the 16-bit metafile format behind the 22-byte header that gives
// its frame (in its own logical units) and how many of those make an inch. A picture holds one
// as it came, so it streams back unchanged, and draws it through the enhanced form the
// platform plays: its records are read with libUEMF and played once into a recording
// (TEmfRecorder) at a resolution fine enough to keep their places.
//
// The bytes are outside input (window definitions, database blobs, files). The rule for the
// framing is to refuse: a header that is not a placeable metafile's, or a record whose size
// leaves the bytes, is an EInvalidGraphic "Metafile is not valid". The rule for what the
// records hold is to skip: a record whose counts or offsets leave it, a bitmap that is not
// valid, an object beyond the handle table, a record type not drawn (arcs, regions, palettes,
// escapes) is passed over and the rest is played.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/graphics/Geometry.h"

class TStream;

namespace wmf {

inline constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
inline constexpr std::size_t kPlaceableSize = 22;
inline constexpr std::size_t kHeaderSize = 18;

// Whether the bytes begin with a placeable metafile's key.
bool IsPlaceable(const std::uint8_t* data, std::size_t size);

// Reads a placeable metafile from the stream's position: its headers and its records up to
// and including the end-of-file record (or to the stream's end, when a writer left that
// record out). The size the header claims is not trusted: writers differ in what it counts.
std::vector<std::uint8_t> ReadPlaceable(TStream& stream);

// What a placeable metafile plays into.
struct TEnhancedForm {
  std::vector<std::uint8_t> Emf;  // a whole enhanced metafile
  TSize ScreenSize;               // the frame in pixels of the screen, read now
};
TEnhancedForm PlayIntoEnhanced(const std::vector<std::uint8_t>& wmf);

}  // namespace wmf
