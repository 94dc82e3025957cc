#pragma once
// Unit Lumbrel: the report engine's face. The report component with its page setup, units
// and sizes, frames and panels; the bands, controllers and groups; the run state and the
// services the report's parts call (RunState.h); the composite report (Composite.h).
// Printables are in VXCtrls.h.
#include "engine/BandTypes.h"
#include "engine/Bands.h"
#include "engine/Composite.h"
#include "engine/ControllerBands.h"
#include "engine/Controllers.h"
#include "engine/Frame.h"
#include "engine/Groups.h"
#include "engine/Panels.h"
#include "engine/Report.h"
#include "engine/RunState.h"
#include "engine/SizesAndPage.h"
#include "engine/Units.h"

// The report engine's start-up: the band caption and name-stem tables, the design colours
// by the screen's colour depth, the locale's measurement system (MeasureIsUS) and whether
// the program started in a Japanese locale. Close-down releases the caption tables.
void StartLumbrelUnit();
void StopLumbrelUnit();

// The report engine's registration module: the report classes a component text may name.
void RegisterReportClasses();
