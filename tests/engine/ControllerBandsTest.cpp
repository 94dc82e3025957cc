// Strings bands and sub-details through real generations: what each page's text records
// say was printed, in order.
#include <gtest/gtest.h>

#include "platform/classes/ClassRegistry.h"
#include "platform/classes/ComponentStreaming.h"
#include "platform/data/SqliteSource.h"
#include "platform/data/Table.h"
#include "platform/rtl/CodePage.h"
#include "tests/TestSupport.h"
#include "tests/engine/DataReport.h"
#include "tests/engine/EngineTesting.h"

namespace {

using namespace engine_test;
using Texts = std::vector<std::string>;

// A strings band under the report with a sub-detail printed before it and one after it,
// each with a label; the strings band prints its own item through an expression.
struct TStringsReport : TDataReport {
  // Both sub-details hang under the strings band, not under the report, so they run once for each
  // item. SetPrintBefore is the one difference between them: it moves Leading ahead of the item,
  // while Trailing keeps the default place after it.
  TStringsReport() {
    Strings = ControllerBand<TVXStringsBand>("Lines", this);
    // The expression names the band itself: the band enters a variable of its own name in the
    // report's Functions, and that variable yields the current item during the walk.
    Expr(Strings, "Lines");
    Leading = ControllerBand<TVXSubDetail>("Lead", Strings);
    Leading->SetPrintBefore(true);
    Label(Leading, "before");
    Trailing = ControllerBand<TVXSubDetail>("Trail", Strings);
    Label(Trailing, "after");
  }
  TVXStringsBand* Strings;
  TVXSubDetail* Leading;
  TVXSubDetail* Trailing;
};

// Three items with one text before and one after each give nine texts. The report is run three
// times, and AllTexts gives the texts of the latest run alone, so each expectation starts from
// nothing.
TEST(StringsBand, EachItemPrintsOnceBetweenItsDependents) {
  TStringsReport r;
  r.Strings->Items().SetText("one\ntwo\nthree\n");
  r.Make();
  EXPECT_EQ(r.AllTexts(), (Texts{"before", "one", "after", "before", "two", "after", "before", "three", "after"}));
  // Outside a walk no item is current, which the band shows as index -1.
  EXPECT_EQ(r.Strings->ItemIndex(), -1);
  EXPECT_EQ(r.Strings->DisplayCaption(), "StringsBand");

  // The variable reads at most 255 characters of an item.
  r.Strings->Items().SetText(std::string(300, 'x'));
  r.Make();
  EXPECT_EQ(r.AllTexts(), (Texts{"before", std::string(255, 'x'), "after"}));

  // With no items the dependents are silent too: the sub-details hang on items, so an empty list
  // prints neither "before" nor "after".
  r.Strings->Items().Clear();
  r.Make();
  EXPECT_EQ(r.AllTexts(), Texts{});
}

TEST(StringsBand, ItemsClearedWhileTheWalkGoesOnEndIt) {
  TStringsReport r;
  r.Strings->Items().SetText("one\ntwo\nthree\n");
  // The list is emptied while its first item is being printed. That item still comes out whole
  // with both dependents, and the walk then has to notice the shorter list rather than go on to an
  // index that no longer exists.
  r.Strings->BeforePrint.Handler = [&](TVXCustomBand*, bool&) { r.Strings->Items().Clear(); };
  r.Make();
  EXPECT_EQ(r.AllTexts(), (Texts{"before", "one", "after"}));
  EXPECT_EQ(r.Strings->ItemIndex(), -1);

  // An exception in the walk leaves no item current either.
  r.Strings->Items().SetText("one\ntwo\n");
  // This handler replaces the clearing one and throws inside the walk, so the index has to be put
  // back on the way out of an exception as well as at a normal end.
  r.Strings->BeforePrint.Handler = [](TVXCustomBand*, bool&) { throw Exception("stop"); };
  EXPECT_THROW(r.Make(), Exception);
  EXPECT_EQ(r.Strings->ItemIndex(), -1);
}

TEST(StringsBand, AGroupUnderItNeverPrints) {
  TStringsReport r;
  r.Strings->Items().SetText("a\nb\n");
  auto* group = r.Band<TVXGroup>(TVXBandType::rbGroupHeader, "Group");
  group->SetMaster(r.Strings);
  // The expression changes with each item, from a to b, so a group that was honoured here would
  // print its header twice. The expected texts hold no "group" at all.
  group->SetExpression("Lines");
  r.Label(group, "group");
  r.Make();
  EXPECT_EQ(r.AllTexts(), (Texts{"before", "a", "after", "before", "b", "after"}));
}

TEST(StringsBand, TheVariableFollowsRenamesAndKeepsTheUsersEntry) {
  TStringsReport r;
  TVXEvEnvironment& f = r.Functions();
  // The entry exists as soon as the band has its name, before any run. The assertion stops the
  // test on a missing entry, because the next line uses the index to fetch it.
  ASSERT_GE(f.IndexOf("LINES"), 0);
  EXPECT_EQ(f.Entry(f.IndexOf("LINES"))->ExpressionText(), "''");

  r.Strings->SetName("Items1");
  EXPECT_LT(f.IndexOf("LINES"), 0);
  ASSERT_GE(f.IndexOf("ITEMS1"), 0);
  r.Strings->Items().SetText("x\n");
  // The rename changes the entry but not the expressions that use it. The label's old expression
  // still says Lines and prints the unknown function message, while this second one, placed to its
  // right, finds the new name and prints x.
  r.Expr(r.Strings, "Items1", 600);
  r.Make();
  EXPECT_EQ(r.AllTexts(), (Texts{"before", "Unknown function : LINES", "x", "after"}));

  // The user gave the entry a text of their own: a rename leaves it.
  f.RemoveFunction("ITEMS1");
  // Removing and defining the entry again replaces the band's own text with another. The band can
  // then no longer take the entry for its own, so the rename leaves ITEMS1 alone and adds ITEMS2
  // beside it.
  f.DefineFunction("ITEMS1", "'mine'");
  r.Strings->SetName("Items2");
  ASSERT_GE(f.IndexOf("ITEMS1"), 0);
  EXPECT_EQ(f.Entry(f.IndexOf("ITEMS1"))->ExpressionText(), "'mine'");
  EXPECT_GE(f.IndexOf("ITEMS2"), 0);
}

TEST(StringsBand, WrittenAndReadBackItKeepsOneEntry) {
  // Reading creates components by the class names in the text, so the classes the report holds
  // have to be registered before ReadInto.
  RegisterClass(TVXStringsBand::StaticClass());
  RegisterClass(TVXSubDetail::StaticClass());
  RegisterClass(TVXLabel::StaticClass());
  RegisterClass(TVXExpr::StaticClass());
  TStringsReport r;
  r.Strings->Items().SetText("one\ntwo\n");
  const std::string text = WriteComponentText(r);

  TDataReport back;
  ReadInto(back, text);
  int entries = 0;
  // IndexOf would stop at the first match and hide a duplicate, so the entries are counted. Two
  // could arise if the one read with the report's Functions and the one the band makes for itself
  // were both kept.
  for (int i = 0; i < back.Functions().Count(); ++i) entries += SameText(back.Functions()[i], "LINES") ? 1 : 0;
  EXPECT_EQ(entries, 1);
  auto* strings = dynamic_cast<TVXStringsBand*>(back.FindComponent("Lines"));
  ASSERT_TRUE(strings);
  EXPECT_EQ(strings->Items().Count(), 2);
  back.Make();
  EXPECT_EQ(back.AllTexts(), (Texts{"before", "one", "after", "before", "two", "after"}));

  // A rename after reading withdraws the entry read back with the band's own text.
  strings->SetName("Renamed");
  EXPECT_LT(back.Functions().IndexOf("LINES"), 0);
}

// ---- sub-details on a real SQLite file

// ORDERS 1, 2, 3 with 0, 2 and 3 LINES; the report walks the orders, a sub-detail the
// lines of each through a query whose :ORDERID comes from the report's Functions.
class SubDetail : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = dir_.File("orders.db");
    // An empty file is a valid empty SQLite database, so the create statements that follow have
    // something to open.
    WriteFileBytes(db_, "");
    ExecuteSqlite(db_, "create table ORDERS (ID integer, NAME text)", nullptr);
    ExecuteSqlite(db_, "create table LINES (ORDERID integer, ITEM text, QTY integer)", nullptr);
    ExecuteSqlite(db_, "insert into ORDERS values (1, 'O1'), (2, 'O2'), (3, 'O3')", nullptr);
    ExecuteSqlite(db_, "insert into LINES values (2, 'A', 3), (2, 'B', 4), (3, 'C', 1), (3, 'D', 2), (3, 'E', 3)",
                  nullptr);
    orders_ = new TQuery(&r_);
    orders_->SetDatabaseName(db_);
    orders_->SQL().SetText("select ID, NAME from ORDERS order by ID");
    orders_->Open();
    r_.SetDataSet(orders_);
    lines_ = new TQuery(&r_);
    lines_->SetDatabaseName(db_);
    lines_->SQL().SetText("select ITEM, QTY from LINES where ORDERID = :ORDERID order by ITEM");
    // The parameter needs a value before the query is opened here, when no order has been walked
    // yet. No line belongs to order 0, so the query starts out empty.
    lines_->ParamByName("ORDERID").SetAsInteger(0);
    lines_->Open();
    // ORDERID is defined as the expression ID, which is evaluated on the current order. At order 2
    // it gives 2, and the sub-detail's query then yields A and B.
    r_.Functions().DefineFunction("ORDERID", "ID");
    detail_ = r_.Band(TVXBandType::rbDetail, "Detail");
    r_.Field(detail_, orders_, "NAME");
    sub_ = r_.ControllerBand<TVXSubDetail>("Lines", &r_);
    sub_->SetDataSet(lines_);
    r_.Field(sub_, lines_, "ITEM");
  }

  // The directory is declared before the report, so it is destroyed after it: the report and the
  // queries it owns go first, while the database file's directory object still exists.
  TTempDir dir_;
  std::string db_;
  TDataReport r_;
  TQuery* orders_ = nullptr;
  TQuery* lines_ = nullptr;
  TVXBand* detail_ = nullptr;
  TVXSubDetail* sub_ = nullptr;
};

TEST_F(SubDetail, EveryOrderWalksItsLinesWithHeaderAndFooter) {
  // Switching the header and footer on creates their bands, so this has to come before HeaderBand
  // and FooterBand are used for the labels.
  sub_->Bands().SetHasHeader(true);
  sub_->Bands().SetHasFooter(true);
  r_.Label(sub_->HeaderBand(), "H");
  r_.Label(sub_->FooterBand(), "F");
  r_.Make();
  // An empty walk prints the header, the band once (its field empty) and the footer.
  EXPECT_EQ(r_.AllTexts(), (Texts{"O1", "H", "F", "O2", "H", "A", "B", "F", "O3", "H", "C", "D", "E", "F"}));

  // With PrintIfEmpty off an empty walk leaves out its header and footer as well, so order 1
  // shrinks from O1, H, F to O1 alone.
  sub_->SetPrintIfEmpty(false);
  r_.Make();
  EXPECT_EQ(r_.AllTexts(), (Texts{"O1", "O2", "H", "A", "B", "F", "O3", "H", "C", "D", "E", "F"}));
}

TEST_F(SubDetail, PrintBeforeRunsAfterTheGroupHeadersAndBeforeTheDetail) {
  auto* group = r_.Band<TVXGroup>(TVXBandType::rbGroupHeader, "ByOrder");
  // The ID differs in each order, so the group header prints for every record. That fixes the full
  // sequence at order 2: G, then the lines A and B, then the detail O2.
  group->SetExpression("ID");
  r_.Label(group, "G");
  sub_->SetPrintBefore(true);
  sub_->SetPrintIfEmpty(false);
  r_.Make();
  EXPECT_EQ(r_.AllTexts(), (Texts{"G", "O1", "G", "A", "B", "O2", "G", "C", "D", "E", "O3"}));
}

TEST_F(SubDetail, TwoUnderOneMasterRunInComponentOrderWithoutAColumnHeader) {
  // This sub-detail has no data set and still prints once per order. It was created after sub_, so
  // it follows the lines of the same order, and the column header stays a single text at the top
  // of the page.
  auto* second = r_.ControllerBand<TVXSubDetail>("Second", &r_);
  r_.Label(second, "2nd");
  sub_->SetPrintIfEmpty(false);
  r_.Label(r_.Band(TVXBandType::rbColumnHeader, "ColumnHeader"), "CH");
  r_.Make();
  EXPECT_EQ(r_.AllTexts(), (Texts{"CH", "O1", "2nd", "O2", "A", "B", "2nd", "O3", "C", "D", "E", "2nd"}));
}

TEST_F(SubDetail, ASumPerOrderWithTheSubDetailAsMaster) {
  sub_->Bands().SetHasFooter(true);
  TVXExpr* sum = r_.Expr(sub_->FooterBand(), "SUM(QTY)");
  // With the sub-detail as its master the sum grows with each line rather than with each order: 3
  // + 4 = 7 for order 2. The reset after printing lets order 3 start again and give 1 + 2 + 3 = 6,
  // where a sum carried on would show 13.
  sum->SetMaster(sub_);
  sum->SetResetAfterPrint(true);
  sub_->SetPrintIfEmpty(false);
  r_.Make();
  EXPECT_EQ(r_.AllTexts(), (Texts{"O1", "O2", "A", "B", "7", "O3", "C", "D", "E", "6"}));
}

TEST_F(SubDetail, HeaderAndFooterBandsAreMadeOnceAndFreed) {
  sub_->Bands().SetHasHeader(true);
  TVXCustomBand* header = sub_->HeaderBand();
  ASSERT_TRUE(header);
  EXPECT_EQ(header->BandType(), TVXBandType::rbGroupHeader);
  sub_->Bands().SetHasHeader(true);
  EXPECT_EQ(sub_->HeaderBand(), header);
  int headers = 0;
  // The band order is searched as well as the pointer, since a second header could be on the
  // report without HeaderBand pointing to it.
  for (TVXCustomBand* b : r_.BandOrder()) headers += b->BandType() == TVXBandType::rbGroupHeader ? 1 : 0;
  EXPECT_EQ(headers, 1);
  sub_->Bands().SetHasHeader(false);
  EXPECT_EQ(sub_->HeaderBand(), nullptr);
  EXPECT_FALSE(sub_->Bands().HasHeader());
  for (TVXCustomBand* b : r_.BandOrder()) EXPECT_NE(b->BandType(), TVXBandType::rbGroupHeader);

  // While the report runs nothing is made or freed.
  bool tried = false;
  sub_->BeforePrint.Handler = [&](TVXCustomBand*, bool&) {
    tried = true;
    // The call comes from inside the walk, where changing the bands would disturb the list being
    // walked, so it has no effect. The flag proves that the handler ran and that the missing
    // header is not simply an event that never fired.
    sub_->Bands().SetHasHeader(true);
  };
  r_.Make();
  EXPECT_TRUE(tried);
  EXPECT_EQ(sub_->HeaderBand(), nullptr);
  sub_->BeforePrint.Handler = nullptr;

  // On no report nothing is made.
  TVXSubDetail loose(nullptr);
  loose.Bands().SetHasHeader(true);
  loose.Bands().SetHasFooter(true);
  EXPECT_EQ(loose.HeaderBand(), nullptr);
  EXPECT_EQ(loose.FooterBand(), nullptr);

  // A band set as footer becomes a group footer; freed, it leaves none.
  auto* plain = r_.Band(TVXBandType::rbDetail, "Plain");
  sub_->SetFooterBand(plain);
  EXPECT_EQ(plain->BandType(), TVXBandType::rbGroupFooter);
  delete plain;
  EXPECT_EQ(sub_->FooterBand(), nullptr);
}

TEST_F(SubDetail, CircularSelfAndDestroyedMasters) {
  auto* second = r_.ControllerBand<TVXSubDetail>("Second", sub_);
  EXPECT_EQ(second->Master(), sub_);
  sub_->SetMaster(second);  // second hangs under sub_: refused
  // A refused master leaves the former one in place rather than clearing it, both for a cycle
  // through another band and for the band itself.
  EXPECT_EQ(sub_->Master(), &r_);
  sub_->SetMaster(sub_);
  EXPECT_EQ(sub_->Master(), &r_);

  r_.Label(second, "inner");
  sub_->SetPrintIfEmpty(false);
  // Nested sub-details run inside each other: every line of sub_ is followed by one run of second,
  // so order 2 gives A, inner, B, inner.
  r_.Make();
  EXPECT_EQ(r_.AllTexts(), (Texts{"O1", "O2", "A", "inner", "B", "inner", "O3", "C", "inner", "D", "inner", "E", "inner"}));

  delete sub_;
  // The fixture's pointer would dangle after the delete, so it is cleared. Second loses its master
  // in both places that name one, the band and its controller.
  sub_ = nullptr;
  EXPECT_EQ(second->Master(), nullptr);
  EXPECT_EQ(second->Controller().Master(), nullptr);
  r_.Make();  // the orphan prints nowhere
  EXPECT_EQ(r_.AllTexts(), (Texts{"O1", "O2", "O3"}));
}

}  // namespace
