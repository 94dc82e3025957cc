#include "host/Modules.h"

#include "engine/Lumbrel.h"
#include "expr/VXExpr.h"
#include "output/VXExport.h"
#include "output/VXPrntr.h"
#include "platform/forms/Forms.h"

namespace {

struct TModule {
  const char* Name;
  void (*Start)();
  void (*Stop)();
};

// Modules without start-up work (the filter edit control, the main window) have no row.
const TModule kModules[] = {
    {"forms", InitializeFormsModule, nullptr},
    {"expression evaluator", InitializeVXExpr, FinalizeVXExpr},
    {"report printer object and page store", StartReportPrinterUnit, StopReportPrinterUnit},
    // Its close-down does nothing.
    {"the report engine's registration module", RegisterReportClasses, nullptr},
    {"report engine", StartLumbrelUnit, StopLumbrelUnit},
    {"export filters", StartExportFilters, nullptr},
};

}  // namespace

void StartModules() {
  for (const TModule& m : kModules)
    if (m.Start) m.Start();
}

void StopModules() {
  for (auto it = std::rbegin(kModules); it != std::rend(kModules); ++it)
    if (it->Stop) it->Stop();
}
