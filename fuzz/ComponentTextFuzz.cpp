// Component text from a package member: parsing and reading into a root must end with a
// value or an exception of the system, never a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/classes/Component.h"
#include "platform/classes/ComponentStreaming.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    TTextObject tree = ParseComponentText(text);
    std::string written = WriteComponentTextTree(tree);
    ParseComponentText(written);  // what the writer writes, the parser reads
    TComponent root(nullptr);
    ReadComponentTree(tree, root);
  } catch (const Exception&) {
  }
  return 0;
}
