/*
 * Walks a scripted report over in-memory rows and compares the log of printed bands with the
 * headers and footers that the group expressions should give. The walking tests make a
 * TGroupReport, add groups from the outermost in, call Walk once and read the log back without the
 * detail bands. Two tests print nothing: they look at which masters a group accepts and at which
 * expression values count as the same.
 */
#include <gtest/gtest.h>

#include "engine/Groups.h"
#include "tests/engine/ScriptedReport.h"

namespace {

using engine_test::Rows;
using engine_test::TPrinted;
using engine_test::TScriptedReport;

// A report over the rows with groups made by the test and a detail band.
struct TGroupReport {
  TGroupReport() {
    detail = report.Band(TVXBandType::rbDetail, "D");
    data = new TSnapshotDataSet(&report);
  }
  // Groups nest in the order of these calls. The footer carries the group's name plus "Footer", so
  // "G" and "GFooter" can be told apart in the log.
  TVXGroup* Group(const std::string& name, const std::string& expression, bool footer = true) {
    auto* g = new TVXGroup(&report);
    g->SetName(name);
    g->SetParent(&report);
    g->SetExpression(expression);
    g->Size().ChangeUnits(TVXUnit::Native);
    g->Size().SetHeight(100);
    if (footer) g->SetFooterBand(report.Band(TVXBandType::rbGroupFooter, name + "Footer"));
    return g;
  }
  void Walk(const std::vector<std::pair<std::string, int>>& rows) {
    data->SetSnapshot(Rows(rows));
    data->Open();
    report.SetDataSet(data);
    report.Walk();
  }
  // The log without the detail bands.
  std::vector<TPrinted> Groups() const {
    std::vector<TPrinted> out;
    for (const TPrinted& p : report.Log)
      if (p.Band != "D") out.push_back(p);
    return out;
  }
  std::vector<std::string> GroupNames() const {
    std::vector<std::string> out;
    // RecNo tells which record was current: a header shows the first record of its group, a footer
    // the last.
    for (const TPrinted& p : Groups()) out.push_back(p.Band + "@" + std::to_string(p.RecNo));
    return out;
  }
  TScriptedReport report;
  TVXBand* detail;
  TSnapshotDataSet* data;
};

TEST(Groups, NestedGroupsCloseInnerFirstAndOpenOuterFirst) {
  TGroupReport g;
  g.report.Room = 100000;
  g.Group("Outer", "DEPT");
  g.Group("Inner", "N");
  // At record 5 DEPT goes from A to B while N stays 2. The inner group still closes and opens
  // again, because a break in the outer one ends it; record 9 does the same with N at 3.
  g.Walk({{"A", 1}, {"A", 1}, {"A", 2}, {"A", 2}, {"B", 2}, {"B", 2},
          {"B", 3}, {"B", 3}, {"C", 3}, {"C", 3}, {"C", 4}, {"C", 4}});
  EXPECT_EQ(g.GroupNames(),
            (std::vector<std::string>{"Outer@1", "Inner@1", "InnerFooter@2", "Inner@3", "InnerFooter@4", "OuterFooter@4",
                                      "Outer@5", "Inner@5", "InnerFooter@6", "Inner@7", "InnerFooter@8",
                                      "OuterFooter@8", "Outer@9", "Inner@9", "InnerFooter@10", "Inner@11",
                                      "InnerFooter@12", "OuterFooter@12"}));
}

TEST(Groups, OnlyAReportOrAControllerBandIsAMaster) {
  TGroupReport g;
  TVXGroup* group = g.Group("G", "DEPT", false);
  ASSERT_EQ(group->Master(), &g.report);
  group->SetMaster(g.detail);
  group->SetMaster(g.data);
  group->SetMaster(nullptr);
  EXPECT_EQ(group->Master(), &g.report);
}

TEST(Groups, WhatCountsAsTheSameValue) {
  struct Row {
    const char* name;
    TVXEvResultRec a, b;
    bool same;
  };
  // The kind of value counts as well as the value, so integer 1 and float 1.0 differ.
  const Row rows[] = {
      {"IntegerAndFloat", TVXEvResultRec::Integer(1), TVXEvResultRec::Float(1.0), false},
      {"Floats", TVXEvResultRec::Float(1.5), TVXEvResultRec::Float(1.5), true},
      {"LetterCase", TVXEvResultRec::String("a"), TVXEvResultRec::String("A"), false},
      {"Strings", TVXEvResultRec::String("a b"), TVXEvResultRec::String("a b"), true},
      {"Booleans", TVXEvResultRec::Boolean(true), TVXEvResultRec::Boolean(false), false},
      {"ErrorsWhateverTheirMessages", TVXEvResultRec::Error("x"), TVXEvResultRec::Error("y"), true},
  };
  for (const Row& r : rows) EXPECT_EQ(SameGroupValue(r.a, r.b), r.same) << r.name;
}

TEST(Groups, AnExpressionThatIsAlwaysAnErrorOpensAndClosesOnce) {
  TGroupReport g;
  g.report.Room = 100000;
  // Three errors in a row are equal values, so records 1 to 3 form one group.
  g.Group("G", "NOSUCHFIELD +");
  g.Walk({{"A", 1}, {"B", 2}, {"C", 3}});
  EXPECT_EQ(g.GroupNames(), (std::vector<std::string>{"G@1", "GFooter@3"}));
}

TEST(Groups, HeadersAreReprintedOnNewPagesNotInNewColumns) {
  TGroupReport g;
  g.detail->Size().ChangeUnits(TVXUnit::Native);
  g.detail->Size().SetHeight(300);
  g.Group("G", "DEPT", false)->SetReprintOnNewPage(true);
  // DEPT never changes, so the second header comes from the page alone. G (100) and three details
  // (900) take 1000; records 4 to 6 go to column 2 without a header, and record 7 begins page 2.
  g.Walk(std::vector<std::pair<std::string, int>>(8, {"A", 1}));
  // Column 1: G and three details; column 2: three details; page 2: G again, one detail.
  EXPECT_EQ(g.report.Events, (std::vector<std::string>{"page 1", "column 2", "page 2"}));
  EXPECT_EQ(g.Groups(), (std::vector<TPrinted>{{"G", 1, 1, 100, 1}, {"G", 2, 1, 100, 7}}));
}

TEST(Groups, ABreakFoundAtTheEndPrintsTheFootersOnTheLastRecord) {
  TGroupReport g;
  // Title, G and two details take the 400, which sends the third detail to page 2 and turns
  // PAGENUMBER from 1 to 2.
  g.report.Room = 400;
  g.report.Page().SetColumns(1);
  g.report.Band(TVXBandType::rbTitle, "Title");  // starts page 1 before the first break test
  g.Group("G", "PAGENUMBER");
  g.Walk({{"A", 1}, {"A", 2}, {"A", 3}});
  // The third detail starts page 2; the break is found after the last Next, and its
  // footer sees the last record, once.
  EXPECT_EQ(g.GroupNames(), (std::vector<std::string>{"Title@1", "G@1", "GFooter@3"}));
  EXPECT_EQ(g.report.Log.back(), (TPrinted{"GFooter", 2, 1, 200, 3}));
}

}  // namespace
