/*
 * Checks the report object without generating any output: its defaults, the order and naming of
 * its bands, who frees them, the text it is written as and the pixel layout of its page. Bands
 * join a report through SetParent, while the constructor argument sets the owner; several tests
 * depend on the two being different objects. The tests build their own reports, but the locale
 * test also changes process-wide state, the environment and the startup locale flag, and puts it
 * back before its last checks.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "platform/classes/ClassRegistry.h"
#include "platform/classes/ComponentStreaming.h"
#include "tests/engine/ScriptedReport.h"

namespace {

TEST(Report, Defaults) {
  TLumbrel report(nullptr);
  EXPECT_EQ(report.Font().Name(), "Arial");
  EXPECT_EQ(report.Font().Size(), 10);
  EXPECT_EQ(report.Options(), (TLumbrelOptions{TLumbrelOption::FirstPageHeader, TLumbrelOption::LastPageFooter}));
  EXPECT_TRUE(report.ShowProgress());
  EXPECT_TRUE(report.PrintIfEmpty());
  EXPECT_TRUE(report.SnapToGrid());
  EXPECT_EQ(report.Zoom(), 100);
  EXPECT_EQ(report.Units(), TVXUnit::MM);
  ASSERT_EQ(report.Functions().Count(), 3);
  const char* names[] = {"PAGENUMBER", "COLUMNNUMBER", "REPORTTITLE"};
  const char* texts[] = {"0", "0", "''"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(report.Functions()[i], names[i]);
    EXPECT_EQ(report.Functions().Entry(i)->ExpressionText(), texts[i]);
  }
  EXPECT_EQ(report.PrinterSettings().Copies, 1);
  EXPECT_EQ(report.PrinterSettings().PrinterIndex, -1);
  EXPECT_EQ(report.PrinterSettings().OutputBin, TVXBin::Auto);
  EXPECT_TRUE(report.Run().Idle);
  EXPECT_TRUE(report.Run().DrawOutput);
  EXPECT_EQ(report.Run().CursorY, -1);
  EXPECT_EQ(report.PrinterObject(), nullptr);
  EXPECT_FALSE(report.Modified());
  // Text measured at the screen's resolution: an empty text is one pixel wide.
  EXPECT_EQ(report.MeasureTextWidth(report.Font(), ""), 1);
  EXPECT_GT(report.MeasureTextWidth(report.Font(), "WWW"), report.MeasureTextWidth(report.Font(), "W"));
  // Ten points come to about 13 pixels at 96 dpi, so a height above 10 is in pixels, not points.
  EXPECT_GT(report.MeasureTextHeight(report.Font(), "W"), 10);
}

TEST(Report, AJapaneseStartKeepsThePanelsFont) {
  const char* saved[3] = {std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG")};
  // The strings are copied because changing the environment may invalidate the pointers from
  // getenv. Afterwards the pointers serve only as a null test, which tells an unset variable from
  // one set to an empty value.
  const std::string copies[3] = {saved[0] ? saved[0] : "", saved[1] ? saved[1] : "", saved[2] ? saved[2] : ""};
  // LC_ALL and LC_CTYPE take precedence over LANG, so both must be gone for LANG to decide the
  // answer.
  unsetenv("LC_ALL");
  unsetenv("LC_CTYPE");
  setenv("LANG", "ja_JP.UTF-8", 1);
  const bool japanese = ReadLocaleIsJapanese();
  setenv("LANG", "de_DE.UTF-8", 1);
  const bool german = ReadLocaleIsJapanese();
  const char* keys[3] = {"LC_ALL", "LC_CTYPE", "LANG"};
  for (int i = 0; i < 3; ++i)
    if (saved[i])
      setenv(keys[i], copies[i].c_str(), 1);
    else
      unsetenv(keys[i]);
  EXPECT_TRUE(japanese);
  EXPECT_FALSE(german);

  // The flag matters while the report is constructed. It is cleared before the check, so the font
  // must have been chosen in the constructor, and reports built later get the usual default.
  SetStartupLocaleIsJapanese(true);
  TLumbrel report(nullptr);
  SetStartupLocaleIsJapanese(false);
  EXPECT_NE(report.Font().Name(), "Arial");
}

TEST(Report, TheBandOrderFollowsTypesControllerAndChains) {
  TLumbrel report(nullptr);
  // Returns the concrete type it was given, so that calls such as SetBandType and SetFooterBand
  // can follow directly.
  auto make = [&](auto* band, const char* name) {
    band->SetName(name);
    band->SetParent(&report);
    return band;
  };
  // Apart from the child band, the bands are created in exactly the reverse of the expected order,
  // so a list kept in order of creation would fail.
  make(new TVXBand(&report), "Overlay")->SetBandType(TVXBandType::rbOverlay);
  make(new TVXBand(&report), "PageFooter")->SetBandType(TVXBandType::rbPageFooter);
  make(new TVXBand(&report), "Summary")->SetBandType(TVXBandType::rbSummary);
  // This band is given no type here; SetFooterBand below ties it to the group, which puts it after
  // the detail band and that band's child.
  TVXBand* groupFooter = make(new TVXBand(&report), "GroupFooter");
  TVXBand* detail = make(new TVXBand(&report), "Detail");
  detail->SetBandType(TVXBandType::rbDetail);
  // Setting this creates the child band, which FindChildBand then returns; it comes directly after
  // its parent in the order.
  detail->SetHasChild(true);
  detail->FindChildBand()->SetName("DetailChild");
  auto* group = make(new TVXGroup(&report), "Group");
  group->SetFooterBand(groupFooter);
  make(new TVXBand(&report), "ColumnHeader")->SetBandType(TVXBandType::rbColumnHeader);
  make(new TVXBand(&report), "Title")->SetBandType(TVXBandType::rbTitle);
  make(new TVXBand(&report), "PageHeader")->SetBandType(TVXBandType::rbPageHeader);

  std::vector<std::string> names;
  for (TVXCustomBand* b : report.BandOrder()) names.push_back(b->Name());
  EXPECT_EQ(names, (std::vector<std::string>{"PageHeader", "Title", "ColumnHeader", "Group", "Detail", "DetailChild",
                                             "GroupFooter", "Summary", "PageFooter", "Overlay"}));
  EXPECT_EQ(group->Master(), &report) << "a group on a report without a master takes it";
  // The argument selects a kind of band, not a position: position 5 in the order holds
  // DetailChild, yet BandAt(5) finds nothing.
  EXPECT_EQ(report.BandAt(4), detail);
  EXPECT_EQ(report.BandAt(5), nullptr);
}

// Bands that own bands: freeing one frees the ones it owns, which the report must not free
// again, whichever way they stand in its list.
TEST(Report, BandsOwnedByOtherBandsFreeWithTheReport) {
  struct Row {
    const char* name;
    std::function<void(TLumbrel&)> make;
  };
  // Returns the band it has joined to the report, so the result can serve as the owner of the next
  // one. Nested calls therefore join the owner before the band it owns.
  auto on = [](TLumbrel& report, TVXCustomBand* band) {
    band->SetParent(&report);
    return band;
  };
  const Row rows[] = {
      {"OwnedByAnEarlierBand",
       [&](TLumbrel& r) { on(r, new TVXBand(on(r, new TVXBand(&r)))); }},
      {"OwnedByALaterBand",
       [&](TLumbrel& r) {
         // The owner is created first but joined last, so the band it owns stands before it in the
         // report's list.
         auto* owner = new TVXBand(&r);
         on(r, new TVXBand(owner));
         on(r, owner);
       }},
      {"AChainOfOwners",
       [&](TLumbrel& r) { on(r, new TVXBand(on(r, new TVXBand(on(r, new TVXBand(&r)))))); }},
      {"AChildBandOwnedByItsParent",
       [&](TLumbrel& r) {
         TVXCustomBand* parent = on(r, new TVXBand(&r));
         auto* child = new TVXChildBand(parent);
         on(r, child);
         child->SetParentBand(parent);
       }},
      {"OwnedByAPrintableOfAnotherBand",
       [&](TLumbrel& r) {
         // Here ownership runs through a control: the printable sits on one band and owns another.
         auto* printable = new engine_test::TPlainPrintable(&r);
         printable->SetParent(on(r, new TVXBand(&r)));
         on(r, new TVXBand(printable));
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TComponent owner(nullptr);
    auto* report = new TLumbrel(&owner);
    row.make(*report);
    // Deleting the report while its owner still lives lets the next line check that it has left
    // the owner's list. A band freed twice would fail within this delete.
    delete report;
    EXPECT_EQ(owner.ComponentCount(), 0);
  }
}

TEST(Report, NewBandsAreNamedAndTheFirstOfATypeServes) {
  TComponent owner(nullptr);
  auto* report = new TLumbrel(&owner);
  (new TComponent(&owner))->SetName("DetailBand1");
  (new TComponent(&owner))->SetName("detailband3");
  // The lowest free number is taken: 1 is in use, 2 is not.
  EXPECT_EQ(NextFreeComponentName(owner, "DetailBand"), "DetailBand2");
  TVXBand* first = report->AddBandOfType(TVXBandType::rbDetail);
  EXPECT_EQ(first->Name(), "DetailBand2");
  EXPECT_EQ(first->Owner(), &owner);
  EXPECT_EQ(first->Parent(), report);
  // Number 2 now belongs to the first band and 3 is blocked by "detailband3", as names are
  // compared without regard to case, so this band gets 4.
  TVXBand* second = report->AddBandOfType(TVXBandType::rbDetail);
  EXPECT_EQ(second->Name(), "DetailBand4");
  EXPECT_EQ(report->BandAt(4), first) << "the one earlier in the order";

  // A report without an owner can still create bands. Setting a kind that is already present adds
  // no second band, and kind 5 creates none at all.
  TLumbrel alone(nullptr);
  alone.Bands().Set(4, true);
  alone.Bands().Set(4, true);
  EXPECT_EQ(alone.BandOrder().size(), 1u);
  alone.Bands().Set(4, false);
  EXPECT_TRUE(alone.BandOrder().empty());
  alone.Bands().Set(5, true);
  EXPECT_TRUE(alone.BandOrder().empty());
}

// The text a report is written as: the settings its stored definitions always carry, and
// no reference to a data set without a name, which could not be read back.
TEST(Report, WrittenTextCarriesItsSettingsAndNoUnnamedReference) {
  TLumbrel fresh(nullptr);
  const std::string text = WriteComponentText(fresh);
  for (const char* line : {"Options = [FirstPageHeader, LastPageFooter]", "PrintIfEmpty = True", "SnapToGrid = True",
                           "Zoom = 100"})
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
  EXPECT_EQ(text.find("ShowProgress"), std::string::npos) << "stored only when False";
  fresh.SetShowProgress(false);
  EXPECT_NE(WriteComponentText(fresh).find("ShowProgress = False"), std::string::npos);

  // The reader creates objects from the class names in the text, so the classes written below must
  // be registered before the text is read back.
  for (const TClassInfo* c : {&TVXBand::StaticClass(), &TVXDBText::StaticClass(), &TVXSubDetail::StaticClass(),
                              &TVXDBRichText::StaticClass()})
    RegisterClass(*c);
  // The data set belongs to another owner, so it is not written as one of the report's own
  // components; only a reference could bring it into the text. Declared before the report, it also
  // outlives it.
  TComponent elsewhere(nullptr);
  auto* unnamed = new TSnapshotDataSet(&elsewhere);
  TLumbrel report(nullptr);
  report.SetName("Report");
  report.SetDataSet(unnamed);
  auto* detail = report.AddBandOfType(TVXBandType::rbDetail);
  auto* field = new TVXDBText(&report);
  field->SetName("Field");
  field->SetParent(detail);
  field->SetDataSet(unnamed);
  auto* rich = new TVXDBRichText(&report);
  rich->SetName("Rich");
  rich->SetParent(detail);
  rich->SetDataSet(unnamed);
  auto* sub = new TVXSubDetail(&report);
  sub->SetName("Sub");
  sub->SetParent(&report);
  sub->SetDataSet(unnamed);
  const std::string written = WriteComponentText(report);
  // One search covers all four references: those of the report, the field, the rich text and the
  // sub-detail.
  EXPECT_EQ(written.find("DataSet"), std::string::npos) << written;
  TLumbrel back(nullptr);
  EXPECT_NO_THROW(engine_test::ReadInto(back, written)) << written;
  EXPECT_TRUE(back.FindComponent("Sub"));
}

TEST(Report, LayoutOfTheHostsPage) {
  TLumbrel report(nullptr);  // A4, margins 10 mm: 794 by 1123 pixels
  TVXBand* detail = report.AddBandOfType(TVXBandType::rbDetail);
  // The 10 mm margin is 37.8 pixels at 96 dpi, rounded to 38, which leaves 794 - 2 * 38 = 718 for
  // the band.
  EXPECT_EQ(detail->BoundsRect(), Rect(38, 38, 38 + 718, 38 + 40));
  // Native units are tenths of a millimetre, 254 to the inch: 718 * 254 / 96 = 1899.708. The size
  // follows from the whole pixels, not from the exact 1,900 between the margins.
  EXPECT_NEAR(detail->Size().NativeWidth(), 1899.7083333333333L, 1e-9L);

  TVXBand* title = report.AddBandOfType(TVXBandType::rbTitle);
  TVXBand* footer = report.AddBandOfType(TVXBandType::rbPageFooter);
  EXPECT_EQ(title->Top(), 38);
  EXPECT_EQ(detail->Top(), 78);
  EXPECT_EQ(footer->Top(), 118);

  report.Page().SetColumns(2);
  report.Page().SetValue(TVXPage::kColumnSpace, 5);  // 50 native
  // The 5 mm gap is about 19 pixels, and half of 718 - 19 is 349.5, cut to 349. The detail band
  // narrows to one column while the title keeps the full width.
  EXPECT_EQ(detail->Width(), 349);
  EXPECT_NEAR(detail->Size().NativeWidth(), 923.39583333333333L, 1e-9L);
  EXPECT_EQ(title->Width(), 718);

  // Zoom doubles the pixels, 38 to 76 and 718 to 1436, but is taken out again when converting to
  // native units, so the native width stays the same.
  report.SetZoom(200);
  EXPECT_EQ(title->Left(), 76);
  EXPECT_EQ(title->Width(), 1436);
  EXPECT_NEAR(title->Size().NativeWidth(), 1899.7083333333333L, 1e-9L);
  EXPECT_EQ(report.Units(), TVXUnit::MM) << "the layout puts the unit back";
}

TEST(Report, ABandLeavingOrOutlivedByItsReportForgetsIt) {
  auto report = std::make_unique<TLumbrel>(nullptr);
  TComponent owner(nullptr);
  auto* band = new TVXBand(&owner);
  band->SetParent(report.get());
  // The printable is never given a report itself; it gets it from the band it is placed on and
  // loses it when that band leaves.
  auto* printable = new engine_test::TPlainPrintable(&owner);
  printable->SetParent(band);
  EXPECT_EQ(printable->OwningReport(), report.get()) << "joining passes the report on";
  band->SetParent(nullptr);
  EXPECT_EQ(band->OwningReport(), nullptr);
  EXPECT_EQ(printable->OwningReport(), nullptr);
  EXPECT_TRUE(report->BandOrder().empty());
  // The band joins again so that the report has something to free. The count of zero below then
  // covers both the band and its printable, although another component owns them.
  band->SetParent(report.get());
  report.reset();  // frees its bands first, whoever owns them
  EXPECT_EQ(owner.ComponentCount(), 0);
}

}  // namespace
