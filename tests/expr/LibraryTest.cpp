/*
 * Checks the expression unit's built-in function table, its rule for duplicate names and its
 * global variables. A test environment brings the unit up before the first test and closes it
 * after the last, so the tests can read the shared library and global environment in between. The
 * duplicate test fills a library of its own and leaves the shared one as it was.
 */
#include <gtest/gtest.h>

#include "expr/VXExpr.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/ProgramInfo.h"

namespace {

// The unit's start-up and close-down, as the program's entry point calls them.
class TExprModule : public ::testing::Environment {
 public:
  void SetUp() override { InitializeVXExpr(); }
  void TearDown() override { FinalizeVXExpr(); }
};
// The initialiser's side effect is what counts: it registers the environment before main runs the
// tests. GoogleTest takes ownership of the object, so nothing here deletes it.
[[maybe_unused]] const auto* const kModule = ::testing::AddGlobalTestEnvironment(new TExprModule);

TEST(FunctionLibrary, HoldsTheBuiltinFunctionsInOrder) {
  struct Row {
    const char* Name;
    const char* ArgumentCode;
    const char* Description;
  } rows[] = {
      {"IF", "5BVV", "IF(<Exp>, <X>, <Y>)|Returns <X> or <Y> depending on the boolean expression <Exp>"},
      {"STR", "7N", "STR(<X>)|Convert a numeric <X> to a string"},
      {"UPPER", "7S", "UPPER(<X>)|Converts a string to upper case letters"},
      {"LOWER", "7S", "LOWER(<X>)|Converts a string to lower case letters"},
      {"PRETTY", "7S", "PRETTY(<X>)|Makes the first character upper case and the rest lower case"},
      {"TIME", "1", "TIME|Return current time as a string"},
      {"DATE", "1", "DATE|Return current date as a string"},
      {"COPY", "7SNN", "COPY(<X>, <St>,<Len>)|Returns a substring of string X"},
      {"SUM", "3N", "SUM(<X>)|Sums the numeric <X>"},
      {"COUNT", "3", "COUNT|Increments for each iteration"},
      {"MAX", "3V", "MAX(<X>)|Returns the highest <X>"},
      {"MIN", "3V", "MIN(<X>)|Returns the lowest <X>"},
      {"AVERAGE", "3N", "AVERAGE(<X>)|Returns the average of numeric <X>"},
      {"TRUE", "5", "TRUE|boolean value"},
      {"FALSE", "5", "FALSE|boolean value"},
      {"INT", "2N", "INT(<X>)|Returns the integer part of <X>"},
      {"FRAC", "2N", "FRAC(<X>)|Returns the fractional part of <X>"},
      {"SQRT", "2N", "SQRT(<X>)|Returns square root of <X>"},
      {"DIV", "2NN", "DIV(<X>, <Y>) | Integer division of <X> by <Y>"},
      {"TYPEOF", "6N", "TYPEOF(<Exp>)|Returns the data type of <Exp>"},
      {"FORMATNUMERIC", "7SN", "FORMATNUMERIC(<F>,<N>)|Formats numeric <N> using the mask in <F>"},
  };
  TVXFunctionLibrary* lib = EvFunctionLibrary();
  ASSERT_NE(lib, nullptr);
  ASSERT_EQ(lib->Count(), 21);
  // The vendor text itself is not pinned: entry 0 supplies it and the loop asks for the same text
  // in the others.
  std::string vendor = lib->EntryAt(0)->Vendor;
  for (int i = 0; i < 21; ++i) {
    TVXLibraryEntry* e = lib->EntryAt(i);
    EXPECT_EQ(e->Name, rows[i].Name);
    EXPECT_EQ(e->ArgumentCode, rows[i].ArgumentCode) << e->Name;
    EXPECT_EQ(e->Description, rows[i].Description) << e->Name;
    EXPECT_EQ(e->Vendor, vendor);
    EXPECT_NE(e->ElementClass, nullptr);
  }
  // Valid indexes run from 0 to 20, so 21 is the first past the end and must give null.
  EXPECT_EQ(lib->EntryAt(21), nullptr);
  EXPECT_EQ(EvArgumentSeparator(), ',');
  // The aggregates say so; the ordinary functions do not.
  EXPECT_TRUE(lib->NewFunctionElement("sum")->IsAggregate());
  EXPECT_TRUE(lib->NewFunctionElement("COUNT")->IsAggregate());
  EXPECT_FALSE(lib->NewFunctionElement("IF")->IsAggregate());
  // An unknown name still yields an element, one that carries the error text. `unknown` owns it
  // and must outlive the `error` pointer.
  auto unknown = lib->NewFunctionElement("Nope");
  auto* error = dynamic_cast<TVXEvElementError*>(unknown.get());
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->ErrorText(), "Unknown function : Nope");
}

TEST(FunctionLibrary, AddEntryDoesNotReplaceAnEarlierName) {
  TVXFunctionLibrary lib;
  lib.AddEntry(&EvFunctionClass<TVXEvTrue>, "X", "first", "v", "5");
  lib.AddEntry(&EvFunctionClass<TVXEvFalse>, "X", "second", "v", "5");
  EXPECT_EQ(lib.Count(), 2);
  // Both entries count, yet the lookup ignores letter case and returns the earlier one: "x" finds
  // the "X" described as "first".
  EXPECT_EQ(lib.Find("x")->Description, "first");
}

TEST(GlobalEnvironment, HoldsTheStartValuesOfTheProgram) {
  TVXEvEnvironment* g = GlobalEvEnvironment();
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(g->Count(), 3);
  EXPECT_EQ(g->Strings(0), "APPSTARTTIME");
  EXPECT_EQ(g->Strings(1), "APPSTARTDATE");
  EXPECT_EQ(g->Strings(2), "APPNAME");
  // Entries hold expression text, so a string value carries its own quotes: a title Demo is held
  // as 'Demo' and evaluates to Demo.
  EXPECT_EQ(g->Entry(2)->ExpressionText(), "'" + ApplicationTitle() + "'");
  EXPECT_EQ(g->Entry(1)->ExpressionText(), "'" + DateToStr(Date()) + "'");
  TVXEvaluator ev;
  // Mixed case and a name in brackets both have to reach the upper-case entries 2 and 1.
  ev.Compile("AppName + '|' + [appstartdate]");
  TVXEvResultRec r;
  ev.ComputeResult(r);
  EXPECT_EQ(r.ValueKind, TVXEvKind::evkString);
  EXPECT_EQ(std::string(r.TextValue()), ApplicationTitle() + "|" + DateToStr(Date()));
  // Compiled once, the global environment stays compiled.
  EXPECT_TRUE(g->IsCompiled());
  ev.ReleaseCompiled();
  EXPECT_TRUE(g->IsCompiled());
}

}  // namespace
