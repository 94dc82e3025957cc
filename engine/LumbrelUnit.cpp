// The report engine's start-up and close-down, and its registration module.
#include "engine/Lumbrel.h"
#include "engine/VXCtrls.h"
#include "platform/classes/ClassRegistry.h"
#include "platform/data/Table.h"
#include "platform/graphics/Screen.h"

void StartLumbrelUnit() {
  LoadBandTexts();
  ChooseDesignColours(ScreenNumColors());
  SetMeasureIsUS(ReadMeasureIsUS());
  SetStartupLocaleIsJapanese(ReadLocaleIsJapanese());
}

// Only the band texts need releasing; the chosen design colours are a pointer to a constant table.
void StopLumbrelUnit() { ReleaseBandTexts(); }

// A class missing from this list is not registered by this call. The data components TTable and
// TQuery are included beside the bands and printables.
void RegisterReportClasses() {
  for (const TClassInfo* cls :
       {&TLumbrel::StaticClass(), &TVXBand::StaticClass(), &TVXGroup::StaticClass(), &TVXSubDetail::StaticClass(),
        &TVXExpr::StaticClass(), &TVXShape::StaticClass(), &TTable::StaticClass(), &TQuery::StaticClass(),
        &TVXChildBand::StaticClass()})
    RegisterClass(*cls);
}
