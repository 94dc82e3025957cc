#pragma once
// Playing a recorded drawing onto any device: the picture (the metafile's bounds: for a
// recorded page its Width x Height pixels) is mapped onto a destination rectangle, and
// positions, pen widths and font heights scale with it. Playback starts from the default
// drawing state (black pen, white brush, black text on an opaque white background, top
// left alignment) and leaves the device's own state as it found it. Records it does not
// draw are skipped; a record that is not valid raises EInvalidGraphic before anything of
// it is drawn.
#include <string>
#include <vector>

#include "platform/graphics/Device.h"

class TMetafile;

void PlayMetafile(const TMetafile& metafile, TCanvasDevice& device, const TRect& dest);
// The records as text, one line per record in the metafile's own units (tests, tools).
std::vector<std::string> DumpMetafile(const TMetafile& metafile);
