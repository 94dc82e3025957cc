/*
 * Runs a report step by step for tests and records the bands, pages and columns as they come.
 * Begin fills the run state and links page, document, data sets and functions; the overrides then
 * log and pass each call on to the report; End releases what Begin prepared, so it needs a Begin
 * before it.
 */
#include "tests/engine/ScriptedReport.h"

#include <ostream>

namespace engine_test {

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TPrinted.
void PrintTo(const TPrinted& p, std::ostream* os) {
  *os << "{" << p.Band << " p" << p.Page << " c" << p.Column << " y" << p.CursorY << " r" << p.RecNo << "}";
}

TScriptedReport::TScriptedReport(TComponent* owner) : TLumbrel(owner) { Page().SetColumns(2); }

TVXBand* TScriptedReport::Band(TVXBandType type, const std::string& name, int heightNative) {
  auto* band = new TVXBand(this);
  band->SetParent(this);
  band->SetBandType(type);
  band->SetName(name);
  // The height is set in native units and then converted to the report's, so heightNative means
  // the same whatever units the report uses.
  band->Size().ChangeUnits(TVXUnit::Native);
  band->Size().SetHeight(heightNative);
  band->Size().ChangeUnits(Units());
  return band;
}

std::vector<std::string> TScriptedReport::Names() const {
  std::vector<std::string> out;
  for (const TPrinted& p : Log) out.push_back(p.Band);
  return out;
}

void TScriptedReport::Begin() {
  TVXRunState& run = Run();
  run.Idle = false;
  run.CancelRequested = false;
  run.PageCounter = 0;
  // With two columns this is 2, so the first NextColumn fails its 2 < 2 test and logs no column.
  run.Column = Page().Columns();
  run.CursorY = -1;
  run.CursorX = 0;
  run.SkipNextPageBreak = false;
  run.ColumnBreakPending = false;
  run.OnLastPage = false;
  run.FreshColumn = false;
  run.StartingPageOrColumn = false;
  run.RunDataSets = std::make_unique<TVXDataSetList>();
  saved_ = Units();
  SetUnits(TVXUnit::Native);
  TVXPage& page = Page();
  page.SetPaperSize(TVXPaperSize::Custom);
  for (TVXPage::TIndex margin : {TVXPage::kLeftMargin, TVXPage::kRightMargin, TVXPage::kTopMargin,
                                 TVXPage::kBottomMargin, TVXPage::kColumnSpace})
    page.SetValue(margin, 0);
  page.SetValue(TVXPage::kLength, Room);
  SetPrinterObject(&Printer);
  Printer.StartDocument();
  AttachChildren();
  MainController().LinkDependents();
  Functions().AssignDataSets(run.RunDataSets.get());
  Functions().CompileAll();
  run.PageNumberConst = Functions().FindConstantElement("PAGENUMBER");
  run.ColumnNumberConst = Functions().FindConstantElement("COLUMNNUMBER");
  MainController().PrepareRun();
  PreparePrintables(*this);
}

void TScriptedReport::End() {
  TVXRunState& run = Run();
  run.OnLastPage = true;
  if (!run.CancelRequested) FinishPage();
  UnpreparePrintables(*this);
  MainController().FinishRun();
  Functions().ReleaseAll();
  // The functions got a raw pointer to the list, so it is taken back before RunDataSets is reset.
  Functions().AssignDataSets(nullptr);
  if (run.CancelRequested)
    Printer.AbandonDocument();
  else
    Printer.FinishDocument();
  SetUnits(saved_);
  run.RunDataSets.reset();
  run.Idle = true;
}

void TScriptedReport::Walk() {
  Begin();
  try {
    RunMainController();
  } catch (...) {
    // A failed walk still releases everything and restores the units before the test sees the
    // exception.
    End();
    throw;
  }
  End();
}

void TScriptedReport::StartPage() {
  // Logged before the base call, while the counter still holds the previous page: 0 gives "page
  // 1".
  Events.push_back("page " + std::to_string(Run().PageCounter + 1));
  TLumbrel::StartPage();
}

void TScriptedReport::NextColumn() {
  if (Run().Column < Page().Columns() && Run().PageCounter > 0) Events.push_back("column " + std::to_string(Run().Column + 1));
  TLumbrel::NextColumn();
}

void TScriptedReport::OutputBand(TVXCustomBand* band) {
  if (!band) return;
  // Printing comes first, so the entry holds the page, column and cursor as the band left them.
  TLumbrel::OutputBand(band);
  TDataSet* ds = DataSet();
  Log.push_back({band->Name(), Run().PageCounter, Run().Column, Run().CursorY,
                 ds && ds->Active() && !ds->IsEmpty() ? ds->RecNo() : 0});
}

std::shared_ptr<TDataSnapshot> Rows(const std::vector<std::pair<std::string, int>>& rows) {
  auto s = std::make_shared<TDataSnapshot>();
  s->AddColumn("DEPT", TFieldType::ftString);
  s->AddColumn("N", TFieldType::ftInteger);
  for (const auto& [dept, n] : rows) {
    std::size_t r = s->AddRow();
    s->SetText(r, 0, dept);
    s->SetInteger(r, 1, n);
  }
  return s;
}

}  // namespace engine_test
