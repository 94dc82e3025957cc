// Start-up and close-down of the report printer unit.
#include "output/VXPrntr.h"
#include "platform/classes/ClassRegistry.h"

void StartReportPrinterUnit() {
  StartExportFilterLibrary();
  // The ready-made preview window's interface takes this place once that window exists;
  // until then a printer object without a preview handler opens no preview.
  SetPreviewInterfaceClass(TVXPreviewInterface::StaticClass());
  RegisterClass(TVXPreview::StaticClass());
}

void StopReportPrinterUnit() {
  SetPreviewInterfaceClass(TVXPreviewInterface::StaticClass());
  StopExportFilterLibrary();
}
