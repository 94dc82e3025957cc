#include "host/Modules.h"

#include "engine/Lumbrel.h"
#include "expr/VXExpr.h"
#include "host/Unit1.h"
#include "output/VXExport.h"
#include "output/VXPrev.h"
#include "output/VXPrntr.h"
#include "platform/classes/Thread.h"
#include "platform/data/AdoQuery.h"
#include "platform/forms/Forms.h"

namespace {

struct TModule {
  const char* Name;
  void (*Start)();
  void (*Stop)();
};

// Modules without start-up work (the progress window, the filter edit control, the host
// preview window, the main window) have no row.
const TModule kModules[] = {
    // Closes down last: joins the threads left, whatever module made them.
    {"threads", nullptr, JoinThreads},
    {"forms", InitializeFormsModule, nullptr},
    // The data-access classes the main window's definition names.
    {"data access", RegisterAdoClasses, nullptr},
    {"expression evaluator", InitializeVXExpr, FinalizeVXExpr},
    {"report printer object and page store", StartReportPrinterUnit, StopReportPrinterUnit},
    {"ready-made preview window", StartStandardPreview, StopStandardPreview},
    // Its close-down does nothing.
    {"the report engine's registration module", RegisterReportClasses, nullptr},
    {"report engine", StartLumbrelUnit, StopLumbrelUnit},
    {"export filters", StartExportFilters, nullptr},
    // The printable classes the main window's own definition names (its built-in detail
    // band's field texts), known before the window reads it.
    {"main window", RegisterMainWindowClasses, nullptr},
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
