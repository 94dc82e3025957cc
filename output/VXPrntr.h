#pragma once
// The report printer unit: the report printer object with its messages, master and client
// interfaces; the page store (page stream with its temporary page file, the splay-tree page
// coder, the page list and its saved-report file); the printer settings with the paper and
// bin tables; the preview interface; and the export-filter protocol with its registry.
#include "output/ExportFilter.h"
#include "output/PageList.h"
#include "output/PageStream.h"
#include "output/PreviewInterface.h"
#include "output/Printer.h"
#include "output/PrinterSettings.h"
#include "output/SplayCoder.h"

// Start-up (before any window): creates the export-filter registry and sets the process-wide
// preview interface class. Close-down frees the registry.
void StartReportPrinterUnit();
void StopReportPrinterUnit();
