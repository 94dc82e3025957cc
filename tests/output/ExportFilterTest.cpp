/*
 * Checks the library that export filters register with, and the base filter that accepts every
 * call and writes nothing useful. The tests make filter classes from a name and an extension with
 * a small factory, register them, and read back the save dialog's filter text, the entries or the
 * count. An entry refers to the very class object that was registered, so the tests keep those
 * objects in locals declared after the library and compare addresses.
 */
#include <gtest/gtest.h>

#include "output/ExportFilter.h"

namespace {

class TNamedFilter : public TVXExportFilter {
 public:
  TNamedFilter(const std::string& file, std::string name, std::string ext)
      : TVXExportFilter(file), name_(std::move(name)), ext_(std::move(ext)) {}
  std::string GetFilterName() override { return name_; }
  std::string GetExtension() override { return ext_; }

 private:
  std::string name_, ext_;
};

// The lambda captures the three pointers, not the text behind them, so the strings must outlive
// the returned class; the literals passed in these tests do.
TVXExportFilterClass Named(const char* cls, const char* name, const char* ext) {
  return {cls, [=](const std::string& f) { return std::make_unique<TNamedFilter>(f, name, ext); }};
}

TEST(ExportFilterLibrary, SaveFilterTextListsEveryEntryInOrder) {
  TVXExportFilterLibrary lib;
  // With nothing registered the text holds just the built-in VXP pair. A registration appends a
  // description and a pattern, so "CSV" becomes "|Comma Separated (*.CSV)|*.CSV".
  EXPECT_EQ(lib.BuildSaveFilter(), "Lumbrel file(*.VXP)|*.VXP");
  const auto csv = Named("TCsv", "Comma Separated", "CSV");
  const auto txt = Named("TTxt", "Text file", "TXT");
  const auto htm = Named("THtm", "HTML document", "HTM");
  lib.RegisterFilter(csv);
  lib.RegisterFilter(txt);
  lib.RegisterFilter(htm);
  EXPECT_EQ(lib.BuildSaveFilter(),
            "Lumbrel file(*.VXP)|*.VXP|Comma Separated (*.CSV)|*.CSV|Text file (*.TXT)|*.TXT|"
            "HTML document (*.HTM)|*.HTM");
  // Entries count from 0 and leave out the built-in VXP pair, so 1 is the second class registered.
  EXPECT_EQ(lib.Entry(1).FilterClass, &txt);
}

TEST(ExportFilterLibrary, UnregisteringRemovesTheFirstEntryOfThatName) {
  TVXExportFilterLibrary lib;
  const auto a = Named("TA", "Same", "A");
  const auto b = Named("TB", "Same", "B");
  const auto c = Named("TC", "same", "C");
  lib.RegisterFilter(a);
  lib.RegisterFilter(a);
  lib.RegisterFilter(b);
  lib.RegisterFilter(c);
  lib.UnregisterFilter(b);  // removes the earlier entry of class a: the names are equal
  ASSERT_EQ(lib.Count(), 3);
  EXPECT_EQ(lib.Entry(0).FilterClass, &a);
  EXPECT_EQ(lib.Entry(1).FilterClass, &b);
  lib.UnregisterFilter(Named("TX", "Missing", "X"));  // nothing matches: nothing happens
  EXPECT_EQ(lib.Count(), 3);
  lib.UnregisterFilter(c);  // the comparison is case-sensitive
  // "same" differs from "Same", so c removes its own entry and the entries of a and b stay.
  EXPECT_EQ(lib.Count(), 2);
}

TEST(ExportFilter, TheBaseAcceptsEveryCall) {
  auto f = TVXExportFilter::FilterClass().Create("out.x");
  EXPECT_EQ(f->TargetFile, "out.x");
  EXPECT_EQ(f->GetDescription(), "Abstract non-working export filter");
  EXPECT_EQ(f->GetFilterName(), "Abstract filter");
  EXPECT_EQ(f->GetExtension(), "");
  EXPECT_FALSE(f->GetSinglePage());
  TFont font;
  f->Start(2100, 2970, font);
  EXPECT_TRUE(f->Started);
  f->EndPage();
  f->NewPage();
  f->TextOut(10.5L, 20, font, clWhite, TAlignment::taLeftJustify, "x");
  f->Finish();
  EXPECT_FALSE(f->Started);
}

}  // namespace
