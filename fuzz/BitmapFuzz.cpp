// Bitmap bytes from a stored picture: loading must end with a bitmap or an error of the
// system, never a crash or an allocation beyond the reader's cap.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/graphics/Bitmap.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    TStringStream s(std::string(reinterpret_cast<const char*>(data), size));
    TBitmap bmp;
    bmp.LoadFromStream(s);
  } catch (const Exception&) {
  }
  return 0;
}
