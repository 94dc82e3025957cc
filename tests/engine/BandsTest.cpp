/*
 * Checks how a report's bands print, break, stretch and link, with a scripted report whose columns
 * hold 1000 units, two to a page. A typical test makes its bands, calls Begin, hands bands to
 * OutputBand one at a time, and reads the results after End. Events then holds the pages and
 * columns started, in order, and Log holds the bands with their page, column and the cursor after
 * them. The first band output also starts page 1, so several tests put out a plain band before the
 * one they are about.
 */
#include <gtest/gtest.h>

#include "platform/forms/Dialogs.h"
#include "tests/engine/ScriptedReport.h"

namespace {

using engine_test::TEndlessPrintable;
using engine_test::TPagedPrintable;
using engine_test::TPlainPrintable;
using engine_test::TPrinted;
using engine_test::TScriptedReport;

// Counts the records a controller hands it.
class TCounting : public TPlainPrintable {
 public:
  using TPlainPrintable::TPlainPrintable;
  // Counts record notifications only and ignores the other operations, so Records tells whether
  // the band passed its record on to the aggregate controller, separately from whether the
  // printable was drawn.
  void ReportNotify(TObject* sender, int operation) override {
    if (operation == kNotifyRecord) ++Records;
  }
  void PrintAt(int x, int y) override { ++Prints; }
  int Records = 0, Prints = 0;
};

// Runs one group header with a child band and a counting printable through four states.
// Aggregation and printing are separate outcomes: a disabled band still counts its record though
// BeforePrint is not called, a vetoed one does not count it, and a band of height zero reports
// itself printed while its printable stays undrawn and the cursor does not move.
TEST(Bands, VetoedDisabledAndEmptyBands) {
  struct Row {
    const char* name;
    bool veto, disabled, empty;
    bool beforeCalled, printed, counted, printablePrinted;
    int advance;
  };
  const Row rows[] = {
      {"Printed", false, false, false, true, true, true, true, 100},
      {"Vetoed", true, false, false, true, false, false, false, 0},
      {"Disabled", false, true, false, false, false, true, false, 0},
      {"HeightZero", false, false, true, true, true, true, false, 0},
  };
  for (const Row& r : rows) {
    TScriptedReport report;
    TVXBand* start = report.Band(TVXBandType::rbTitle, "Start");
    TVXBand* band = report.Band(TVXBandType::rbGroupHeader, "B", r.empty ? 0 : 100);
    band->SetHasChild(true);
    TVXCustomBand* child = band->FindChildBand();
    ASSERT_TRUE(child);
    child->SetName("C");
    // The unit is changed before the height is set, so that 100 is taken as native units, the same
    // as the cursor.
    child->Size().ChangeUnits(TVXUnit::Native);
    child->Size().SetHeight(100);
    auto* counting = new TCounting(&report);
    counting->SetParent(band);
    TVXController controller(nullptr, &report);
    controller.AddAggregateClient(counting);
    band->SetAggregateController(&controller);
    // Starts as the opposite of the expected value, so the row fails if AfterPrint never fires:
    // for "Vetoed" it starts true and the handler has to bring false.
    bool beforeCalled = false, printed = !r.printed;
    band->BeforePrint.Handler = [&](TVXCustomBand*, bool& print) {
      beforeCalled = true;
      if (r.veto) print = false;
    };
    band->AfterPrint.Handler = [&](TVXCustomBand*, bool p) { printed = p; };
    band->SetEnabled(!r.disabled);

    report.Begin();
    report.OutputBand(start);
    // Read after the start band, when page 1 is open, so the difference checked below comes from
    // the band and its child alone.
    const int y = report.Run().CursorY;
    report.OutputBand(band);
    report.End();
    EXPECT_EQ(beforeCalled, r.beforeCalled) << r.name;
    EXPECT_EQ(printed, r.printed) << r.name;
    EXPECT_EQ(counting->Records, r.counted ? 1 : 0) << r.name;
    EXPECT_EQ(counting->Prints, r.printablePrinted ? 1 : 0) << r.name;
    // The child follows whatever became of its band.
    ASSERT_GE(report.Log.size(), 3u) << r.name;
    // The child's entry is the last but one because a band is logged after its child, although the
    // child prints below it. For "Printed" the child ends at y + 100 + 100, for "Vetoed" at y + 0
    // + 100.
    EXPECT_EQ(report.Log[report.Log.size() - 2].Band, "C") << r.name;
    EXPECT_EQ(report.Log[report.Log.size() - 2].CursorY, y + r.advance + 100) << r.name;
  }
}

TEST(Bands, ForcedBreaks) {
  // A title's ForceNewPage is never taken.
  {
    TScriptedReport report;
    TVXBand* title = report.Band(TVXBandType::rbTitle, "Title");
    TVXBand* detail = report.Band(TVXBandType::rbDetail, "Detail");
    title->SetForceNewPage(true);
    report.Begin();
    report.OutputBand(detail);
    // The title comes second on purpose: as first band of the run it could not break anyway, and
    // the test would prove nothing.
    report.OutputBand(title);
    report.End();
    EXPECT_EQ(report.Events, (std::vector<std::string>{"page 1"}));
  }
  // A swallowed request still checks the room: the band goes to the next column rather
  // than into the footers.
  {
    TScriptedReport report;
    TVXBand* first = report.Band(TVXBandType::rbDetail, "First", 950);
    TVXBand* forced = report.Band(TVXBandType::rbGroupHeader, "Forced");
    forced->SetForceNewPage(true);
    report.Begin();
    report.OutputBand(first);
    // Set only after First is out, so that Forced is the band that uses it up. First leaves 50 of
    // 1000, too little for Forced's 100, so it lands in column 2 of page 1; a break that was not
    // swallowed would have put it on page 2.
    report.Run().SkipNextPageBreak = true;
    report.OutputBand(forced);
    report.End();
    EXPECT_FALSE(report.Run().SkipNextPageBreak);
    EXPECT_EQ(report.Log[1], (TPrinted{"Forced", 1, 2, 100, 0}));
  }
  // A forced column break in column 1 is pending at first; from then on every one breaks.
  // (The first band of a run starts page 1 and breaks nothing.)
  {
    TScriptedReport report;
    TVXBand* band = report.Band(TVXBandType::rbGroupHeader, "G");
    band->SetForceNewColumn(true);
    report.Begin();
    // Output 1 starts page 1, output 2 only leaves the break pending, output 3 moves to column 2
    // and output 4 to page 2.
    for (int i = 0; i < 4; ++i) report.OutputBand(band);
    report.End();
    EXPECT_TRUE(report.Run().ColumnBreakPending);
    EXPECT_EQ(report.Events, (std::vector<std::string>{"page 1", "column 2", "page 2"}));
  }
  // A column header that forces a new page prints in every new column without breaking,
  // also where no detail band's break started the column.
  {
    TScriptedReport report;
    TVXBand* header = report.Band(TVXBandType::rbColumnHeader, "Header");
    header->SetForceNewPage(true);
    TVXBand* group = report.Band(TVXBandType::rbGroupHeader, "Group", 600);
    report.Begin();
    // Two groups of 600 never share a column, so the second and third each start a new one. The
    // header's 100 and the group's 600 then fit together, and a header that obeyed its own
    // ForceNewPage would add further events.
    for (int i = 0; i < 3; ++i) report.OutputBand(group);
    report.End();
    EXPECT_EQ(report.Events, (std::vector<std::string>{"page 1", "column 2", "page 2"}));
    EXPECT_EQ(report.Names(), (std::vector<std::string>{"Group", "Header", "Group", "Header", "Group"}));
  }
}

TEST(Bands, RoomCheckMovesOnOnceAndPrintsWhereItStandsInAFreshColumn) {
  TScriptedReport report;
  report.Band(TVXBandType::rbPageHeader, "Header");
  TVXBand* detail = report.Band(TVXBandType::rbDetail, "Detail", 500);
  TVXBand* tall = report.Band(TVXBandType::rbGroupHeader, "Tall", 950);
  report.Begin();
  report.OutputBand(detail);
  report.OutputBand(detail);  // 100 + 500 + 500 > 1000: next column
  report.OutputBand(tall);    // fits no column below the header: printed where it stands
  report.End();
  EXPECT_EQ(report.Events, (std::vector<std::string>{"page 1", "column 2", "page 2"}));
  // Column 2 starts below the page header without a second header entry, so Detail ends at 600
  // there as well. Tall ends at 100 + 950 = 1050, past the room.
  EXPECT_EQ(report.Log, (std::vector<TPrinted>{{"Header", 1, 1, 100, 0},
                                               {"Detail", 1, 1, 600, 0},
                                               {"Detail", 1, 2, 600, 0},
                                               {"Header", 2, 1, 100, 0},
                                               {"Tall", 2, 1, 1050, 0}}));
}

TEST(Bands, ABandThatFitsNoFreshColumnIsPrintedWhereItStands) {
  // After a forced page break: printed at the top of the new page, not in its second column.
  {
    TScriptedReport report;
    report.Band(TVXBandType::rbPageHeader, "Header");
    TVXBand* start = report.Band(TVXBandType::rbDetail, "Start");
    TVXBand* tall = report.Band(TVXBandType::rbGroupHeader, "Tall", 950);
    tall->SetForceNewPage(true);
    report.Begin();
    report.OutputBand(start);
    report.OutputBand(tall);
    report.End();
    // The way from column 1 to page 2 is recorded by way of column 2. One more move in search of
    // room would add another "column 2" at the end.
    EXPECT_EQ(report.Events, (std::vector<std::string>{"page 1", "column 2", "page 2"}));
    EXPECT_EQ(report.Log.back(), (TPrinted{"Tall", 2, 1, 1050, 0}));
  }
  // A column header taller than any column: once per column, not column after column.
  {
    TScriptedReport report;
    report.Band(TVXBandType::rbPageHeader, "Header");
    report.Band(TVXBandType::rbColumnHeader, "ColumnHeader", 950);
    TVXBand* detail = report.Band(TVXBandType::rbDetail, "Detail", 900);
    report.Begin();
    report.OutputBand(detail);
    report.OutputBand(detail);
    report.End();
    // In column 2 the header ends at 1050, so the second Detail cannot fit below it. It prints
    // there regardless, because another column would only bring the same header and the same lack
    // of room.
    EXPECT_EQ(report.Events, (std::vector<std::string>{"page 1", "column 2"}));
    EXPECT_EQ(report.Names(), (std::vector<std::string>{"Header", "Detail", "ColumnHeader", "Detail"}));
  }
}

TEST(Bands, APageFooterChainPrintsAsPageFooters) {
  TScriptedReport report;
  TVXBand* footer = report.Band(TVXBandType::rbPageFooter, "Footer");
  footer->SetHasChild(true);
  auto* child = dynamic_cast<TVXChildBand*>(footer->FindChildBand());
  ASSERT_TRUE(child);
  child->SetName("FooterChild");
  child->SetForceNewPage(true);
  TVXBand* detail = report.Band(TVXBandType::rbDetail, "Detail");
  // Starts as the type a child band normally reports, so the check passes only if BeforePrint ran
  // and saw the type of the band at the head of the chain.
  TVXBandType seen = TVXBandType::rbChild;
  child->BeforePrint.Handler = [&](TVXCustomBand* b, bool&) { seen = b->BandType(); };
  report.Begin();
  report.OutputBand(detail);
  report.End();
  EXPECT_EQ(seen, TVXBandType::rbPageFooter);
  EXPECT_EQ(child->BandType(), TVXBandType::rbChild);
  EXPECT_EQ(report.Events, (std::vector<std::string>{"page 1"})) << "no room needed, no break taken";
  EXPECT_EQ(report.Names(), (std::vector<std::string>{"Detail", "FooterChild", "Footer"}));
}

// During a run the new values can be read back, but the band order and the child chain being
// printed must stay as they were.
TEST(Bands, WhileARunGoesOnTheTypeAndParentSettersOnlyStore) {
  TScriptedReport report;
  TVXBand* a = report.Band(TVXBandType::rbDetail, "A");
  TVXBand* b = report.Band(TVXBandType::rbDetail, "B");
  a->SetHasChild(true);
  auto* child = dynamic_cast<TVXChildBand*>(a->FindChildBand());
  ASSERT_TRUE(child);
  report.Begin();
  b->SetBandType(TVXBandType::rbTitle);
  child->SetParentBand(b);
  EXPECT_EQ(a->FindChildBand(), child);
  EXPECT_EQ(b->BandType(), TVXBandType::rbTitle);
  EXPECT_EQ(report.BandAt(1), nullptr) << "not re-ordered in the run";
  EXPECT_EQ(report.Units(), TVXUnit::Native);
  report.End();
  // Sets the type b already reports. The setter must not return early on an equal value, since it
  // is this second call, outside the run, that puts b in its place.
  b->SetBandType(TVXBandType::rbTitle);
  EXPECT_EQ(report.BandAt(1), b);
}

// Each printable keeps its own running total, and the band's stretch is the largest of them, not
// their sum: totals of 50 and 60 give 60. StretchBy returns true only when the present stretch
// already covers the request. False can mean that the band grew or that it was refused; here the
// total tells which, as it changes in the first case and stays in the second.
TEST(Bands, StretchProtocol) {
  TScriptedReport report;
  TVXBand* band = report.Band(TVXBandType::rbDetail, "Detail");
  report.Begin();
  // No band is output here, so the test sets the page and cursor itself; the room left for
  // stretching depends on them.
  report.Run().PageCounter = 1;
  report.Run().CursorY = 0;
  long double first = 0, second = 0, third = 0;
  bool firstStretched = false, secondStretched = false, thirdStretched = false;
  EXPECT_FALSE(band->StretchBy(50, first, firstStretched));
  EXPECT_EQ(first, 50);
  EXPECT_EQ(band->StretchAmount(), 50);
  // A request the stretch holds already: granted, the band does not grow.
  EXPECT_TRUE(band->StretchBy(30, second, secondStretched));
  EXPECT_EQ(second, 30);
  EXPECT_EQ(band->StretchAmount(), 50);
  // One beyond it grows the band to what that printable asked in all.
  EXPECT_FALSE(band->StretchBy(30, second, secondStretched));
  EXPECT_EQ(second, 60);
  EXPECT_EQ(band->StretchAmount(), 60);
  // Past the room: refused, nothing changes.
  EXPECT_FALSE(band->CanStretch(900));
  // The total would become 960, which with the band's own 100 makes 1060 against a room of 1000.
  EXPECT_FALSE(band->StretchBy(900, second, secondStretched));
  EXPECT_EQ(second, 60);
  // Held by the stretch already: granted however little room the page has left.
  report.Run().CursorY = report.Room - 100;
  // The band's own height of 100 uses up what is left below the cursor, so not even 10 more can be
  // had. The third printable's total of 10 lies within the 60 already granted and needs no new
  // room.
  EXPECT_FALSE(band->CanStretch(10));
  EXPECT_TRUE(band->StretchBy(10, third, thirdStretched));
  EXPECT_EQ(third, 10);
  EXPECT_EQ(band->StretchAmount(), 60);
  report.End();
}

TEST(Bands, ContinuationPassesPrintOnlyTheUnfinished) {
  TScriptedReport report;
  TVXBand* detail = report.Band(TVXBandType::rbDetail, "Detail");
  auto* paged = new TPagedPrintable(&report);
  paged->SetParent(detail);
  paged->Passes = 3;
  auto* once = new TCounting(&report);
  once->SetParent(detail);
  report.Begin();
  report.OutputBand(detail);
  report.End();
  // Three passes take three columns, each continuation going to the next one. The counting
  // printable beside it is done after the first pass and must not be drawn again.
  EXPECT_EQ(report.Events, (std::vector<std::string>{"page 1", "column 2", "page 2"}));
  EXPECT_EQ(once->Prints, 1);
  EXPECT_EQ(detail->Size().NativeHeight(), 100) << "the height is put back";
}

// A printable that keeps asking for another pass must not keep the run going for ever. The band is
// given up after a bounded number of prints, and the printable is then marked complete although it
// never said so itself.
TEST(Bands, APrintableThatNeverFinishesEndsItsBand) {
  for (TVXBandType type : {TVXBandType::rbDetail, TVXBandType::rbPageFooter}) {
    TScriptedReport report;
    TVXBand* band = report.Band(type, "Band");
    auto* endless = new TEndlessPrintable(&report);
    endless->SetParent(band);
    TVXBand* detail = report.Band(TVXBandType::rbGroupHeader, "Other");
    report.Begin();
    // The page footer is not output by hand: another band opens the page and the footer comes with
    // it.
    report.OutputBand(type == TVXBandType::rbDetail ? band : detail);
    report.End();
    EXPECT_LE(report.Run().PageCounter, 2) << int(type);
    EXPECT_LE(endless->Prints, type == TVXBandType::rbDetail ? 2 : 1) << int(type);
    EXPECT_TRUE(endless->OutputComplete());
  }
}

// Links and parents are chains that get followed to their end, so a setter that would close a loop
// has to leave the old value standing.
TEST(Bands, CircularLinksAreRefused) {
  TScriptedReport report;
  TVXBand* a = report.Band(TVXBandType::rbDetail, "A", 100);
  TVXBand* b = report.Band(TVXBandType::rbDetail, "B", 30);
  a->SetLinkBand(b);
  // b to a would close the loop a, b, a, and a to itself is the shortest loop. Both are dropped,
  // so a keeps b and its height with links is 100 + 30.
  b->SetLinkBand(a);
  a->SetLinkBand(a);
  EXPECT_EQ(a->LinkBand(), b);
  EXPECT_EQ(b->LinkBand(), nullptr);
  EXPECT_EQ(a->HeightWithLinks(), 130);

  std::vector<std::string> shown;
  // The hook answers in place of a real message box, which would wait for a user. It outlives this
  // test's locals unless the previous one is put back, and the lambda refers to shown.
  auto previous = SetMessageBoxHook([&](const std::string& text, const std::string&, unsigned) {
    shown.push_back(text);
    return IDOK;
  });
  // In the designing state the same refused link also shows a message.
  b->SetStateFlag(TComponentStateFlag::Designing, true);
  b->SetLinkBand(a);
  SetMessageBoxHook(previous);
  EXPECT_EQ(shown, (std::vector<std::string>{"Circular linking not allowed"}));

  a->SetHasChild(true);
  auto* child = dynamic_cast<TVXChildBand*>(a->FindChildBand());
  ASSERT_TRUE(child);
  child->SetHasChild(true);
  auto* grandchild = dynamic_cast<TVXChildBand*>(child->FindChildBand());
  ASSERT_TRUE(grandchild);
  child->SetParentBand(grandchild);
  EXPECT_EQ(child->ParentBand(), a) << "a parent chain coming back is refused";
  a->SetHasChild(true);
  EXPECT_EQ(a->FindChildBand(), child) << "one child";
  a->SetHasChild(false);
  EXPECT_EQ(a->FindChildBand(), grandchild) << "the grandchild takes the band as its parent";
  // b goes while a still links to it. A pointer left behind would dangle the next time the links
  // are followed, as HeightWithLinks does.
  delete b;
  EXPECT_EQ(a->LinkBand(), nullptr) << "a freed link is forgotten";
}

}  // namespace
