// Component text from a package member: parsing and reading into a root, and into a report
// with the report classes registered, must end with a value or an exception of the
// system, never a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/Lumbrel.h"
#include "expr/VXExpr.h"
#include "platform/classes/Component.h"
#include "platform/classes/ComponentStreaming.h"
#include "platform/printing/PrinterDriver.h"

namespace {
bool StartReportEngine() {
  SetPrinterDriver(std::make_unique<TNoPrinterDriver>());
  InitializeVXExpr();
  RegisterReportClasses();
  StartLumbrelUnit();
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool started = StartReportEngine();
  (void)started;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    TTextObject tree = ParseComponentText(text);
    std::string written = WriteComponentTextTree(tree);
    ParseComponentText(written);  // what the writer writes, the parser reads
    {
      TComponent root(nullptr);
      ReadComponentTree(tree, root);
    }
    TLumbrel report(nullptr);
    ReadComponentTree(tree, report);
    WriteComponentText(report);
  } catch (const Exception&) {
  }
  return 0;
}
