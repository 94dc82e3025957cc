#pragma once
// The main of the engine's benchmarks: the process as the program's start-up leaves it
// for a report (offscreen, 96 dpi, no printer installed unless a driver is given, the
// expression library and the report engine's unit started, metric measures), then the
// benchmarks into the reporter.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "engine/Lumbrel.h"
#include "expr/VXExpr.h"
#include "platform/forms/Application.h"
#include "platform/forms/Forms.h"
#include "platform/graphics/Screen.h"
#include "platform/printing/PrinterDriver.h"

namespace bench_engine {

inline int RunEngineBenchmarks(int argc, char** argv, benchmark::BenchmarkReporter& reporter,
                               std::unique_ptr<TPrinterDriver> driver = std::make_unique<TNoPrinterDriver>()) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  TApplication::Instance().Initialize();
  InitializeFormsModule();
  SetScreenPixelsPerInch(96);
  SetPrinterDriver(std::move(driver));
  InitializeVXExpr();
  StartLumbrelUnit();
  SetMeasureIsUS(false);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  StopLumbrelUnit();
  FinalizeVXExpr();
  return 0;
}

}  // namespace bench_engine
