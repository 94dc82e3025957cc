#pragma once
// The kinds of band, with the caption the design view draws on a band of each kind and the
// stem of the component names given to new bands. The two text tables are filled by the
// report engine's start-up (StartLumbrelUnit) and released at its close-down.
#include <string>

#include "platform/classes/ClassInfo.h"

enum class TVXBandType {
  rbTitle, rbPageHeader, rbDetail, rbPageFooter, rbSummary, rbGroupHeader, rbGroupFooter,
  rbSubDetail, rbColumnHeader, rbOverlay, rbChild
};
inline constexpr int kBandTypeCount = 11;
extern const TEnumInfo BandTypeNames;

// "Title", "Page Header", ...; empty outside the unit's life.
const std::string& BandCaption(TVXBandType type);
// "TitleBand", "PageHeaderBand", ...; empty outside the unit's life.
const std::string& BandNameStem(TVXBandType type);

void LoadBandTexts();
void ReleaseBandTexts();
