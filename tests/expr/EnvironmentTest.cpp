/*
 * Exercises an environment, a list of named expression texts that compiles as a whole and supplies
 * values to other expressions by name. The usual path is to define entries, call CompileAll,
 * evaluate a text that refers to them, and call ReleaseAll, since compiling is counted. The stream
 * tests send the same list through a component's text form and compare the result as one string
 * built by Names. The last test shuts the expression module down and starts it again, because that
 * state is shared by the whole process.
 */
#include <gtest/gtest.h>

#include "expr/VXExpr.h"
#include "platform/classes/ClassRegistry.h"
#include "platform/classes/Component.h"
#include "platform/classes/ComponentStreaming.h"
#include "platform/data/DataSet.h"
#include "platform/rtl/Exceptions.h"
#include "tests/expr/ExprTesting.h"

namespace {

using K = TVXEvKind;

TEST(Environment, NamesAreUpperCaseAndKeepTheirFirstText) {
  TVXEvEnvironment env;
  env.DefineFunction("a", "1");
  env.DefineFunction("b", "2");
  env.DefineFunction("Total", "A+B");
  // Entries are numbered from 0 in the order of definition, so the third one is 2.
  EXPECT_EQ(env.Strings(2), "TOTAL");
  env.DefineFunction("TOTAL", "99");  // already there: unchanged
  EXPECT_EQ(env.Entry(2)->ExpressionText(), "A+B");
  env.CompileAll();
  // Brackets pass the name on as written, in lower case here, so the lookup itself has to ignore
  // case.
  for (const char* text : {"total", "Total", "TOTAL", "[total]"})
    EXPECT_TRUE(IsValue(Evaluate(text, nullptr, &env), K::evkInteger, "3")) << text;
  // Defined while compiled: compiled at once; an existing name still keeps its text.
  env.DefineFunction("Late", "TOTAL * 2");
  // Had this replaced the text, TOTAL would be 102 and LATE 204; the 6 below is (1 + 2) * 2.
  env.DefineFunction("a", "100");
  EXPECT_TRUE(IsValue(Evaluate("LATE", nullptr, &env), K::evkInteger, "6"));
  // The refused redefinitions of TOTAL and a added no entries, so Late is the fourth.
  EXPECT_EQ(env.IndexOf("late"), 3);
  env.ReleaseAll();
}

TEST(Environment, CountedCompileAndRelease) {
  TVXEvEnvironment env;
  env.DefineFunction("ONE", "1");
  // The counter goes 1, 2, 1, 0. The compiled elements have to survive the first release, because
  // another user still counts on them, and are gone after the second.
  env.CompileAll();
  env.CompileAll();
  env.ReleaseAll();
  EXPECT_TRUE(env.IsCompiled());
  EXPECT_NE(env.FindConstantElement("ONE"), nullptr);
  env.ReleaseAll();
  EXPECT_FALSE(env.IsCompiled());
  EXPECT_EQ(env.FindConstantElement("ONE"), nullptr);
  // A release too many leaves the counter at 0: the next compile compiles.
  env.ReleaseAll();
  EXPECT_EQ(env.CompileCount(), 0);
  // With a counter at -1 this call would only get back to 0, and the environment would look
  // released.
  env.CompileAll();
  EXPECT_EQ(env.CompileCount(), 1);
  EXPECT_NE(env.FindConstantElement("ONE"), nullptr);
  env.ReleaseAll();
}

TEST(Environment, RecursionIsRefused) {
  TVXEvEnvironment env;
  // X refers to itself directly, P and Q through each other. Compiling accepts both; the cycle
  // shows up only as an error value when evaluation comes back to an entry still in progress. For
  // P the error arises inside Q and passes through the "* 2" unchanged.
  env.DefineFunction("X", "X+1");
  env.DefineFunction("P", "Q");
  env.DefineFunction("Q", "P * 2");
  env.DefineFunction("Y", "2");
  env.CompileAll();
  EXPECT_TRUE(IsValue(Evaluate("X", nullptr, &env), K::evkError, "Recursive calls not allowed"));
  EXPECT_TRUE(IsValue(Evaluate("P", nullptr, &env), K::evkError, "Recursive calls not allowed"));
  // Two references to one entry, one after the other, both succeed.
  EXPECT_TRUE(IsValue(Evaluate("Y + Y", nullptr, &env), K::evkInteger, "4"));
  env.ReleaseAll();
}

TEST(Environment, ConstantsStoredDuringARun) {
  TVXEvEnvironment env;
  env.DefineFunction("PAGENUMBER", "0");
  env.DefineFunction("REPORTTITLE", "''");
  env.DefineFunction("SUMMED", "1+1");
  env.DefineFunction("LABEL", "PAGENUMBER + 1");
  env.CompileAll();
  // Elements can be found only while compiled, so the lookup follows CompileAll. A store changes
  // the compiled element, not the text, and LABEL, compiled earlier, sees it: 7 + 1 = 8.
  TVXEvElement* page = env.FindConstantElement("pagenumber");
  TVXEvElement* title = env.FindConstantElement("REPORTTITLE");
  ASSERT_NE(dynamic_cast<TVXEvElementConstant*>(page), nullptr);
  ASSERT_NE(dynamic_cast<TVXEvElementString*>(title), nullptr);
  TVXEvEnvironment::StoreIntegerConstant(page, 7);
  // String values hold at most 255 bytes, so 45 of these 300 are dropped.
  TVXEvEnvironment::StoreStringConstant(title, std::string(300, 't'));
  EXPECT_TRUE(IsValue(Evaluate("LABEL", nullptr, &env), K::evkInteger, "8"));
  EXPECT_EQ(Evaluate("REPORTTITLE", nullptr, &env).TextValue().size(), 255u);
  // Stores into an element of another kind change nothing.
  TVXEvElement* summed = env.FindConstantElement("SUMMED");
  // The compiled form is in prefix order, so the first element of "1+1" is the operator and there
  // is no constant to overwrite.
  ASSERT_NE(dynamic_cast<TVXEvElementOperator*>(summed), nullptr);
  TVXEvEnvironment::StoreIntegerConstant(summed, 5);
  TVXEvEnvironment::StoreConstant(title, TVXEvResultRec::Integer(3));
  EXPECT_TRUE(IsValue(Evaluate("SUMMED", nullptr, &env), K::evkInteger, "2"));
  // StoreConstant replaces the kind along with the value: PAGENUMBER turns from an integer into a
  // string.
  TVXEvEnvironment::StoreConstant(page, TVXEvResultRec::String("p"));
  EXPECT_TRUE(IsValue(Evaluate("PAGENUMBER", nullptr, &env), K::evkString, "p"));
  // A null element is ignored, so the result of a failed lookup, as on the next line, can be
  // passed on unchecked.
  TVXEvEnvironment::StoreIntegerConstant(nullptr, 1);
  EXPECT_EQ(env.FindConstantElement("NONE"), nullptr);
  // The next run starts from the texts again.
  env.ReleaseAll();
  env.CompileAll();
  EXPECT_TRUE(IsValue(Evaluate("PAGENUMBER", nullptr, &env), K::evkInteger, "0"));
  TVXEvResultRec r;
  // Evaluates an entry by name without an evaluator of the caller's own; PAGENUMBER is back at 0,
  // so this gives 1.
  env.FunctionResult("label", r);
  EXPECT_TRUE(IsValue(r, K::evkInteger, "1"));
  // An unknown name gives an error with an empty text here, not the "Unknown function" message of
  // an expression.
  env.FunctionResult("nothing", r);
  EXPECT_TRUE(IsValue(r, K::evkError, ""));
  env.ReleaseAll();
}

TEST(Environment, UnknownNamesAndTheOrderOfLookup) {
  TVXEvEnvironment env;
  env.DefineFunction("APPNAME", "'mine'");
  env.CompileAll();
  // An unknown name yields an error element, not null, so compiling can go on and the message
  // appears as the value.
  auto ref = env.NewReference("missing one");
  auto* error = dynamic_cast<TVXEvElementError*>(ref.get());
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->ErrorText(), "Unknown function : missing one");
  // The own environment comes before the global one.
  EXPECT_TRUE(IsValue(Evaluate("APPNAME", nullptr, &env), K::evkString, "mine"));
  // An unresolved name would make the result an error, so a boolean shows that both spellings were
  // found in the global environment.
  EXPECT_TRUE(IsValue(Evaluate("APPSTARTDATE = AppStartDate", nullptr, &env), K::evkBoolean, "true"));
  env.ReleaseAll();
}

TEST(Environment, EntriesSeeTheEnvironmentsDataSets) {
  auto snap = std::make_shared<TDataSnapshot>();
  snap->AddColumn("AMOUNT", TFieldType::ftFloat);
  snap->SetFloat(snap->AddRow(), 0, 2.5);
  TSnapshotDataSet ds(nullptr);
  ds.SetSnapshot(snap);
  ds.Open();
  // The data set and the list are declared before env and therefore outlive it.
  TVXDataSetList list{&ds};
  TVXEvEnvironment env;
  env.DataSetList();  // an own, empty list first, freed when a list is given
  env.AssignDataSets(&list);
  env.DefineFunction("DOUBLED", "AMOUNT * 2");
  env.CompileAll();
  // Evaluate is given no data sets, so AMOUNT can come only from the environment's list: 2.5 * 2 =
  // 5.
  EXPECT_TRUE(IsValue(Evaluate("DOUBLED", nullptr, &env), K::evkFloat, "5"));
  env.ReleaseAll();
}

TEST(Environment, AnEntryOutlivesTheExpressionsThatReferToIt) {
  TVXEvEnvironment env;
  env.DefineFunction("X", "41");
  // Never evaluated here: it takes an entry that refers to itself through compiling and releasing.
  env.DefineFunction("SELF", "SELF + 1");
  env.CompileAll();
  TVXEvaluator ev;
  ev.SetLocalEnvironment(&env);
  ev.Compile("X + 1");
  TVXEvResultRec r;
  ev.ComputeResult(r);
  EXPECT_TRUE(IsValue(r, K::evkInteger, "42"));
  // Removing the entry releases it; the compiled reference still holds a live object.
  env.RemoveFunction("x");
  EXPECT_EQ(env.IndexOf("X"), -1);
  // A reference to a released entry raises an exception; it does not turn into an error value.
  try {
    ev.ComputeResult(r);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Evaluator not prepared");
  }
  // And again (the in-evaluation flag was cleared on the way out).
  EXPECT_THROW(ev.ComputeResult(r), Exception);
  ev.ReleaseCompiled();
  env.RemoveFunction("absent");
  env.ReleaseAll();
}

// A component that carries an environment as its published Functions, as a report does.
class TTestReport : public TComponent {
 public:
  // Each new report starts with these three entries in this order, and the expected strings of the
  // stream tests depend on it.
  explicit TTestReport(TComponent* owner) : TComponent(owner) {
    functions_.DefineFunction("PAGENUMBER", "0");
    functions_.DefineFunction("COLUMNNUMBER", "0");
    functions_.DefineFunction("REPORTTITLE", "''");
  }
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass() {
    // The property hands out the address of the member, so streaming fills the existing
    // environment in place.
    static const TClassInfo info("TTestReport", &TComponent::StaticClass(), ComponentFactory<TTestReport>(),
                                 {props::Object<TTestReport>("Functions", [](TTestReport& r) { return &r.functions_; })});
    return info;
  }
  TVXEvEnvironment& Functions() { return functions_; }

 private:
  TVXEvEnvironment functions_;
};

// Joins names and texts in index order, so one comparison covers count, order and pairing.
std::string Names(const TVXEvEnvironment& env) {
  std::string out;
  for (int i = 0; i < env.Count(); ++i) out += env.Strings(i) + "=" + env.Entry(i)->ExpressionText() + ";";
  return out;
}

TEST(EnvironmentStream, StringsAndDataRoundTrip) {
  TTestReport report(nullptr);
  report.SetName("Report1");
  // The quotes, brackets and comma check that the text survives the stream's own quoting.
  report.Functions().DefineFunction("Tax", "'it''s' + [NET, X]");
  std::string text = WriteComponentText(report);
  EXPECT_NE(text.find("Functions.Strings = ("), std::string::npos) << text;
  // DATA holds texts without names and is matched to Strings by position, so the names have to be
  // read first.
  EXPECT_LT(text.find("Functions.Strings"), text.find("Functions.DATA")) << text;
  EXPECT_NE(text.find("'PAGENUMBER'"), std::string::npos) << text;
  EXPECT_NE(text.find("'TAX')"), std::string::npos) << text;

  TTestReport copy(nullptr);
  // Reading Strings replaces the list: OLD disappears, and the constructor's entries are not
  // doubled.
  copy.Functions().DefineFunction("OLD", "1");
  ReadComponentText(text, copy);
  EXPECT_EQ(Names(copy.Functions()), "PAGENUMBER=0;COLUMNNUMBER=0;REPORTTITLE='';TAX='it''s' + [NET, X];");
}

TEST(EnvironmentStream, AnEmptyEnvironmentWritesOnlyAnEmptyData) {
  TTestReport report(nullptr);
  report.SetName("Report1");
  report.Functions().Clear();
  std::string text = WriteComponentText(report);
  // With no Strings in the text nothing replaces the names, so the reader below keeps its
  // constructor's entries.
  EXPECT_EQ(text.find("Functions.Strings"), std::string::npos) << text;
  EXPECT_NE(text.find("Functions.DATA = ()"), std::string::npos) << text;
  TTestReport fresh(nullptr);
  ReadComponentText(text, fresh);
  EXPECT_EQ(Names(fresh.Functions()), "PAGENUMBER=0;COLUMNNUMBER=0;REPORTTITLE='';");
}

TEST(EnvironmentStream, ShortAndLongDataLists) {
  TTestReport report(nullptr);
  // Fewer texts than names: the rest get an empty expression, the string of one blank.
  ReadComponentText(
      "object Report1: TTestReport\n"
      "  Functions.Strings = ('A' 'B' 'C')\n"
      "  Functions.DATA = ('1')\n"
      "end\n",
      report);
  EXPECT_EQ(Names(report.Functions()), "A=1;B=;C=;");
  report.Functions().CompileAll();
  EXPECT_TRUE(IsValue(Evaluate("B", nullptr, &report.Functions()), K::evkString, " "));
  report.Functions().ReleaseAll();

  // More texts than names: refused, and nothing is leaked.
  TTestReport other(nullptr);
  // The second text needs a name at index 1, but the only name is at index 0.
  try {
    ReadComponentText(
        "object Report1: TTestReport\n"
        "  Functions.Strings = ('A')\n"
        "  Functions.DATA = ('1' '2' '3')\n"
        "end\n",
        other);
    FAIL();
  } catch (const EReadError& e) {
    EXPECT_NE(e.Message().find("List index out of bounds (1)"), std::string::npos) << e.Message();
  }
  // Texts matched before the error stay; the read is not rolled back.
  EXPECT_EQ(Names(other.Functions()), "A=1;");
}

TEST(Environment, AssignCopiesTextsNotEntries) {
  TVXEvEnvironment a;
  a.DefineFunction("X", "1");
  TVXEvEnvironment b;
  b.Assign(a);
  EXPECT_EQ(Names(b), "X=1;");
  // Each environment has entry objects of its own, so changing or destroying one leaves the other
  // intact.
  EXPECT_NE(b.Entry(0), a.Entry(0));
  b.Add("PLAIN");  // a name added without an entry gets an empty one
  EXPECT_EQ(Names(b), "X=1;PLAIN=;");
  b.Delete(0);
  EXPECT_EQ(Names(b), "PLAIN=;");
  TObject foreign;
  // Only entries are accepted as objects, and the check comes before the name is added, so the
  // count stays 1.
  EXPECT_THROW(b.AddObject("BAD", &foreign), EInvalidOperation);
  EXPECT_EQ(b.Count(), 1);
}

TEST(GlobalEnvironment, CloseDownWithExpressionsStillCompiled) {
  // An evaluator and an entry both refer to the global APPNAME when the module goes down.
  auto ev = std::make_unique<TVXEvaluator>();
  ev->Compile("APPNAME");
  TVXEvEnvironment env;
  env.DefineFunction("N", "APPNAME");
  env.CompileAll();
  FinalizeVXExpr();
  EXPECT_EQ(GlobalEvEnvironment(), nullptr);
  EXPECT_EQ(EvFunctionLibrary(), nullptr);
  // The entry referred to outlives the environment; releasing afterwards is safe.
  TVXEvResultRec r;
  EXPECT_THROW(ev->ComputeResult(r), Exception);
  // Destroyed here on purpose, while the module is still down, to cover a release after the
  // shutdown.
  ev.reset();
  env.ReleaseAll();
  // Without the module every name is unknown, and nothing fails.
  EXPECT_TRUE(IsValue(Evaluate("TRUE"), K::evkError, "Unknown function : TRUE"));
  // The tests that run later in this process need the built-in functions again.
  InitializeVXExpr();
  EXPECT_TRUE(IsValue(Evaluate("TRUE"), K::evkBoolean, "true"));
}

}  // namespace
