#pragma once
// The units in which a report's lengths are shown and set, and the conversions between
// them and the native unit (a tenth of a millimetre). Native values are authoritative;
// every other unit is a view on them, computed in extended precision.
#include "platform/classes/ClassInfo.h"

// Stored in report text by name ("Units = MM").
enum class TVXUnit { MM, Inches, Pixels, Characters, Native };
extern const TEnumInfo UnitNames;

// The measurement system of the system's default locale: true for the US system, which
// makes Inches, Letter paper and half-inch margins the defaults of every new page and
// size object. Read at the report engine's start-up (ReadMeasureIsUS) and settable.
bool MeasureIsUS();
void SetMeasureIsUS(bool us);
// LC_ALL, LC_MEASUREMENT, LANG, as the format settings read the locale: true when that
// locale measures in the US system.
bool ReadMeasureIsUS();

// Millimetres per character across and per line down for a font of s points (the
// magnitude is used). A size of 0 counts as 10 points, as does a size object without a
// report (whose font it would read).
long double CharCellWidth(int points);
long double CharCellHeight(int points);

// What a size object converts with: the screen's resolution and zoom for Pixels, the
// report font's size for Characters.
struct TVXUnitScale {
  int ScreenResolution = 96;
  int ZoomPercent = 100;
  int FontPoints = 10;
};

// Native to the unit and back, along an axis (horizontal: across).
long double NativeToUnit(TVXUnit unit, bool horizontal, long double v, const TVXUnitScale& scale);
long double UnitToNative(TVXUnit unit, bool horizontal, long double v, const TVXUnitScale& scale);
