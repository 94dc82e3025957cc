#pragma once
// Not part of the unit's face: what the report keeps between and during its runs
// (Runs.cpp). User-interface thread only; the worker never reads it.
#include <memory>
#include <unordered_set>
#include <vector>

#include "engine/ReportThread.h"
#include "engine/Report.h"
#include "platform/graphics/Metafile.h"

struct TCustomLumbrel::TRuns {
  // The printer objects made for rendering and previews, in the order they were made.
  std::vector<std::unique_ptr<TVXPrinter>> Printers;
  // Let go by a cancel or a closed preview: freed at the next sweep, even when current.
  std::unordered_set<const TVXPrinter*> LetGo;
  // The worker of a threaded preview, from its start until the end-of-run step joins it.
  std::unique_ptr<TVXCreateReportThread> Worker;
  // The printer object of the run in progress (none when idle).
  TVXPrinter* RunPrinter = nullptr;
  // PrinterObject before a direct print or an export, put back at its end (cleared when a
  // preview lets it go meanwhile).
  TVXPrinter* SavedPrinter = nullptr;
  // The printer object an export running now was asked through (its export event), when
  // it was.
  TVXPrinter* RequestedThrough = nullptr;
  // A direct print or an export is generating on the user-interface thread.
  bool ForegroundRun = false;
  bool SweepPosted = false;
  std::unique_ptr<TMetafile> DesignPreviewPage;
  // Expires with the report: a step posted earlier finds it gone.
  std::shared_ptr<int> Life = std::make_shared<int>(0);
};
