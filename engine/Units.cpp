/*
 * Converts report lengths between native tenths of a millimetre and the display units, and holds
 * the process-wide flag for US measurement. The two conversion functions mirror each other, so a
 * factor changed in one must change in the other.
 */
#include "engine/Units.h"

#include <QLocale>
#include <atomic>
#include <cstdlib>

#include "platform/rtl/FormatSettings.h"

const TEnumInfo UnitNames{{"MM", "Inches", "Pixels", "Characters", "Native"}};

namespace {
// Built on first call, so static initialisers elsewhere can use it. Relaxed access is enough
// because the flag publishes no other data.
std::atomic<bool>& MeasureUS() {
  static std::atomic<bool> us{false};
  return us;
}

// Never returns 0, as the cell sizes divide by it: -12 gives 12, 0 gives 10.
int Points(int points) {
  int s = std::abs(points);
  return s == 0 ? 10 : s;
}
}  // namespace

bool MeasureIsUS() { return MeasureUS().load(std::memory_order_relaxed); }
void SetMeasureIsUS(bool us) { MeasureUS().store(us, std::memory_order_relaxed); }

bool ReadMeasureIsUS() {
  const std::string name = EnvironmentLocaleName("LC_MEASUREMENT");
  if (name.empty()) return false;  // C, POSIX or nothing set: metric
  // The UK imperial system counts as not US.
  return QLocale(QString::fromStdString(name)).measurementSystem() == QLocale::ImperialUSSystem;
}

long double CharCellWidth(int points) { return 80.0L / Points(points) / 2.54L; }
long double CharCellHeight(int points) { return 145.3L / Points(points) / 2.54L; }

// The two factor tables: how many native units one unit is, by unit and axis.
long double NativeToUnit(TVXUnit unit, bool horizontal, long double v, const TVXUnitScale& s) {
  switch (unit) {
    case TVXUnit::MM: return v / 10;
    case TVXUnit::Inches: return v / 254;
    // At 96 dpi and 50% zoom, 254 native units give 48 pixels.
    case TVXUnit::Pixels: return v / (254.0L / s.ScreenResolution) * s.ZoomPercent / 100;
    case TVXUnit::Characters:
      // Cells are in millimetres, hence the extra 10.
      return horizontal ? v / CharCellWidth(s.FontPoints) / 10 : v / CharCellHeight(s.FontPoints) / 10;
    case TVXUnit::Native: break;
  }
  return v;
}

long double UnitToNative(TVXUnit unit, bool horizontal, long double v, const TVXUnitScale& s) {
  switch (unit) {
    case TVXUnit::MM: return v * 10;
    case TVXUnit::Inches: return v * 254;
    case TVXUnit::Pixels: return v * (254.0L / s.ScreenResolution) / s.ZoomPercent * 100;
    case TVXUnit::Characters:
      return horizontal ? v * CharCellWidth(s.FontPoints) * 10 : v * CharCellHeight(s.FontPoints) * 10;
    case TVXUnit::Native: break;
  }
  return v;
}
