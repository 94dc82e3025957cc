#pragma once
// Not part of the graphics unit's face: the player of a Windows metafile's records, which
// WindowsMetafile.cpp runs once it has read the headers.
#include <cstddef>
#include <cstdint>

#include "platform/graphics/Device.h"

namespace wmf {

// The frame of a placeable metafile: its box in logical units, how many of them make an
// inch, and the size of its handle table.
struct TFrame {
  TRect Box;
  int Inch = 1440;
  int Handles = 0;
};

// Plays the records (what follows the two headers) onto the device, the frame's box mapped
// onto the device's surface from its top left, scale device units to one unit of the frame.
// The rules of WindowsMetafile.h hold: a record that does not fit ends the playing, one that
// holds what cannot be drawn is skipped.
void PlayRecords(const std::uint8_t* records, std::size_t size, const TFrame& frame, double scale,
                 TCanvasDevice& device);

}  // namespace wmf
