#pragma once
// The main of the report engine's benchmarks: the engine started as the program starts it
// (offscreen, the screen at 96 dpi, no printer installed, metric units), the benchmarks run
// with the given reporter, then the close-down.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "engine/Lumbrel.h"
#include "expr/VXExpr.h"
#include "platform/forms/Application.h"
#include "platform/forms/Forms.h"
#include "platform/graphics/Screen.h"
#include "platform/printing/PrinterDriver.h"

template <class Reporter>
int RunEngineBenchmarks(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  TApplication::Instance().Initialize();
  InitializeFormsModule();
  SetScreenPixelsPerInch(96);
  SetPrinterDriver(std::make_unique<TNoPrinterDriver>());
  InitializeVXExpr();
  StartLumbrelUnit();
  SetMeasureIsUS(false);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  StopLumbrelUnit();
  FinalizeVXExpr();
  return 0;
}
