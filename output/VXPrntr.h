#pragma once
// The report printer unit: the report printer object with its messages, master and client
// interfaces; the page store (page stream with its temporary page file, the splay-tree page
// coder, the page list and its saved-report file); the printer settings with the paper and
// bin tables; the preview control with its page image, the preview interface and the
// ready-made preview window's interface; and the export-filter protocol with its registry.
#include "output/ExportFilter.h"
#include "output/PageList.h"
#include "output/PageStream.h"
#include "output/Preview.h"
#include "output/PreviewInterface.h"
#include "output/Printer.h"
#include "output/PrinterSettings.h"
#include "output/SplayCoder.h"

// Start-up (before any window): creates the export-filter registry, sets the process-wide
// preview interface class and registers the preview control for window definitions. Close-down frees the registry.
void StartReportPrinterUnit();
void StopReportPrinterUnit();
