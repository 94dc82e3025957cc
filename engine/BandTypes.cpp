/*
 * Supplies captions and component-name stems for the band kinds by copying a constant table into
 * strings held on the heap. LoadBandTexts must run before the lookups give any text, and
 * ReleaseBandTexts turns their answers back to the empty string. Both lookups index the shared
 * tables with the enumerator's value, so the order of the rows matters.
 */
#include "engine/BandTypes.h"

#include <array>
#include <memory>

const TEnumInfo BandTypeNames{{"rbTitle", "rbPageHeader", "rbDetail", "rbPageFooter", "rbSummary",
                               "rbGroupHeader", "rbGroupFooter", "rbSubDetail", "rbColumnHeader",
                               "rbOverlay", "rbChild"}};

namespace {

struct TBandText {
  const char* Caption;
  const char* Stem;
};

// The engine's string table for band kinds, in the order of TVXBandType.
constexpr std::array<TBandText, kBandTypeCount> kBandTexts{{
    {"Title", "TitleBand"},
    {"Page Header", "PageHeaderBand"},
    {"Detail", "DetailBand"},
    {"Page Footer", "PageFooterBand"},
    {"Summary", "SummaryBand"},
    {"Group Header", "GroupHeaderBand"},
    {"Group Footer", "GroupFooterBand"},
    {"Sub Detail", "SubDetailBand"},
    {"Column Header", "ColumnHeaderBand"},
    {"Overlay", "OverlayBand"},
    {"Child", "ChildBand"},
}};
static_assert(kBandTexts.size() == kBandTypeCount);

struct TTables {
  std::array<std::string, kBandTypeCount> Captions;
  std::array<std::string, kBandTypeCount> Stems;
};
std::unique_ptr<TTables>& Tables() {
  static std::unique_ptr<TTables> tables;
  return tables;
}

const std::string& Empty() {
  static const std::string empty;
  return empty;
}

}  // namespace

// The reference points into the loaded tables and dangles once they are released or loaded again,
// so a caller that keeps the text copies it. rbDetail has the value 2 and gives "Detail".
const std::string& BandCaption(TVXBandType type) {
  const auto& t = Tables();
  return t ? t->Captions[static_cast<std::size_t>(type)] : Empty();
}

const std::string& BandNameStem(TVXBandType type) {
  const auto& t = Tables();
  return t ? t->Stems[static_cast<std::size_t>(type)] : Empty();
}

void LoadBandTexts() {
  auto t = std::make_unique<TTables>();
  for (std::size_t i = 0; i < kBandTexts.size(); ++i) {
    t->Captions[i] = kBandTexts[i].Caption;
    t->Stems[i] = kBandTexts[i].Stem;
  }
  Tables() = std::move(t);
}

void ReleaseBandTexts() { Tables().reset(); }
