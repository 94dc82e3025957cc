#pragma once
// The report printer unit: the page store (page stream with its temporary page file, the
// splay-tree page coder, the page list and its saved-report file), the printer settings
// with the paper and bin tables, and the export-filter protocol with its registry.
#include "output/ExportFilter.h"
#include "output/PageList.h"
#include "output/PageStream.h"
#include "output/PrinterSettings.h"
#include "output/SplayCoder.h"
