#include <gtest/gtest.h>

#include "expr/VXExpr.h"
#include "platform/rtl/Exceptions.h"
#include "tests/expr/ExprTesting.h"

namespace {

using K = TVXEvKind;

struct TRow {
  const char* Text;
  K Kind;
  std::string Value;
  // The value under a decimal comma, where it differs.
  const char* CommaValue = nullptr;
};

const std::string kA200(200, 'a');
const std::string kB200(200, 'b');

// Named values the rows use: A=10 B=4 C=3 D=5 P=8 Q=4 R=2 X=6 Y=3.
const TRow kRows[] = {
    // Arithmetic, wrapping, division.
    {"7 / 2", K::evkFloat, "3.5"},
    {"4 / 2", K::evkFloat, "2"},
    {"7 / 0", K::evkError, "Cannot divide by 0"},
    {"7.0 / 0", K::evkError, "Cannot divide by 0"},
    {"2147483647 + 1", K::evkInteger, "-2147483648"},
    {"65536 * 65536", K::evkInteger, "0"},
    {"0 - 2147483647 - 2", K::evkInteger, "2147483647"},
    {"1 + 2.5", K::evkFloat, "3.5"},
    {"2.5 * 2", K::evkFloat, "5"},
    {"5 or 2", K::evkInteger, "7"},
    {"6 and 3", K::evkInteger, "2"},
    // Promotion.
    {"1 + 'a'", K::evkString, "1a"},
    {"'a' + 1.5", K::evkString, "a1.5", "a1,5"},
    {"'Total ' + 2.5", K::evkString, "Total 2.5", "Total 2,5"},
    {"TRUE + 1", K::evkString, "True1"},
    {"1 = '1'", K::evkBoolean, "true"},
    {"1 = 1.0", K::evkBoolean, "true"},
    {"TRUE = 'True'", K::evkBoolean, "true"},
    // Comparisons.
    {"'abc' < 'abd'", K::evkBoolean, "true"},
    {"'ab' < 'abc'", K::evkBoolean, "true"},
    {"'B' < 'a'", K::evkBoolean, "true"},
    {"'a' = 'A'", K::evkBoolean, "false"},
    {"'a' <> 'A'", K::evkBoolean, "true"},
    {"'b' >= 'b'", K::evkBoolean, "true"},
    {"2.5 >= 2.5", K::evkBoolean, "true"},
    {"-1 < 0", K::evkBoolean, "true"},
    {"3 <= 2", K::evkBoolean, "false"},
    {"TRUE = FALSE", K::evkBoolean, "false"},
    {"TRUE <> FALSE", K::evkBoolean, "true"},
    {"TRUE or FALSE", K::evkBoolean, "true"},
    {"TRUE and FALSE", K::evkBoolean, "false"},
    // Every operator message.
    {"TRUE < FALSE", K::evkError, "Operator < is not compatible with boolean expressions"},
    {"TRUE <= FALSE", K::evkError, "Operator <= is not compatible with boolean expressions"},
    {"TRUE > FALSE", K::evkError, "Operator > is not compatible with boolean expressions"},
    {"TRUE >= FALSE", K::evkError, "Operator >= is not compatible with boolean expressions"},
    {"1.5 or 2", K::evkError, "Operator OR is not compatible with numeric expressions"},
    {"'x' or 'y'", K::evkError, "Operator OR is not compatible with string expressions"},
    {"1.5 and 2", K::evkError, "Operator AND is not compatible with numeric expressions"},
    {"'x' and 'y'", K::evkError, "Operator AND is not compatible with string expressions"},
    {"TRUE + TRUE", K::evkError, "Cannot add boolean expressions"},
    {"'x' - 'y'", K::evkError, "Cannot subtract string expressions"},
    {"TRUE - FALSE", K::evkError, "Cannot subtract boolean expressions"},
    {"'x' * 'y'", K::evkError, "Cannot multiply string expressions"},
    {"TRUE * FALSE", K::evkError, "Cannot multiply boolean expressions"},
    {"'x' / 'y'", K::evkError, "Cannot divide string expressions"},
    {"TRUE / FALSE", K::evkError, "Cannot divide boolean expressions"},
    // Errors pass on: the left one first.
    {"(TRUE + TRUE) + (1 / 0)", K::evkError, "Cannot add boolean expressions"},
    {"1 + (1 / 0)", K::evkError, "Cannot divide by 0"},
    // Precedence and grouping.
    {"2 + 3 * 4", K::evkInteger, "14"},
    {"(2 + 3) * 4", K::evkInteger, "20"},
    {"A - B + C", K::evkInteger, "9"},
    {"A - B - C", K::evkInteger, "3"},
    {"P / Q * R", K::evkFloat, "4"},
    {"100 / 10 / 5", K::evkFloat, "2"},
    {"A - B or C", K::evkInteger, "3"},     // a - (b or c)
    {"1 + 3 or 4", K::evkInteger, "8"},     // a + (b or c)
    {"3 or 1 + 1", K::evkInteger, "3"},     // a or (b + c)
    {"6 * 2 and 3", K::evkInteger, "12"},   // a * (b and c)
    {"A > B or C > D", K::evkError, "Unknown function : C > D"},
    {"(A > B) or (C > D)", K::evkBoolean, "true"},
    {"A < B < C", K::evkError, "Unknown function : B < C"},
    {"-A * B", K::evkInteger, "-40"},
    {"A * -B", K::evkError, "Error in expression :  "},
    // The mended sign handling: no text is rewritten.
    {"10--5", K::evkInteger, "15"},
    {"10 - -5", K::evkError, "Error in expression :  "},
    {"X/Y*0", K::evkFloat, "0"},
    {"1E-3", K::evkFloat, "0.001"},
    {"1e-3", K::evkFloat, "0.001"},
    {"2.5E+2", K::evkFloat, "250"},
    {"2 - 1E-3", K::evkFloat, "1.999"},
    {"1E-3 * 1000", K::evkFloat, "1"},
    {"-2E-3", K::evkFloat, "-0.002"},
    // Numbers.
    {"1E3", K::evkFloat, "1000"},
    {"1.5", K::evkFloat, "1.5"},
    {"99999999999", K::evkFloat, "99999999999"},
    {"2147483647", K::evkInteger, "2147483647"},
    {"5-", K::evkError, "Illegal character in numeric contant \"5-\""},
    {"12abc", K::evkError, "Illegal character in numeric contant \"12abc\""},
    {"1.2.3", K::evkError, "Illegal character in numeric contant \"1.2.3\"",
     "Illegal character in numeric contant \"1,2,3\""},
    {".5", K::evkError, "Error in expression : .5"},
    {"+5", K::evkInteger, "5"},
    // Quoting and brackets.
    {"'it''s'", K::evkString, "it''s"},
    {"'", K::evkString, ""},
    {"'a''b' + 'c'", K::evkString, "a''bc"},
    {"'x,y'", K::evkString, "x,y"},
    {"'abc", K::evkError, "Missing '"},
    {"(1 + 2", K::evkError, "Missing )"},
    {"[NAME", K::evkError, "Missing ]"},
    {"'(' + ')'", K::evkString, "()"},
    {"'a+b' + '-'", K::evkString, "a+b-"},
    // Empty texts.
    {"", K::evkString, " "},
    {"   ", K::evkError, "Error in expression :  "},
    {"()", K::evkError, "Error in expression : "},
    {"1+()", K::evkError, "Error in expression : "},
    {"_x", K::evkError, "Error in expression : _x"},
    // Calls and names.
    {"TRUE", K::evkBoolean, "true"},
    {"TRUE()", K::evkBoolean, "true"},
    {"true", K::evkBoolean, "true"},
    {"FOO(1)", K::evkError, "Unknown function : FOO"},
    {"foo", K::evkError, "Unknown function : FOO"},
    {"foo()", K::evkError, "Unknown function : FOO"},
    {"[foo]", K::evkError, "Unknown function : foo"},
    {"F (1)", K::evkError, "Unknown function : F "},
    {"SUM(x", K::evkError, "Unknown function : "},
    {"a", K::evkInteger, "10"},
    {"[a]", K::evkInteger, "10"},
    // NOT.
    {"not (1 = 1)", K::evkBoolean, "false"},
    {"NOT TRUE", K::evkBoolean, "false"},
    {"nottrue", K::evkBoolean, "false"},
    {"not not TRUE", K::evkBoolean, "true"},
    {"not 1", K::evkError, "Invalid use of NOT"},
    {"not (1 / 0)", K::evkError, "Invalid use of NOT"},
    {"NOTES", K::evkError, "Invalid use of NOT"},
    // The 255-byte cut.
    {nullptr, K::evkString, ""},
};

class ExpressionTable : public ::testing::TestWithParam<char> {
 protected:
  void SetUp() override {
    for (auto [name, text] : {std::pair{"A", "10"}, {"B", "4"}, {"C", "3"}, {"D", "5"}, {"P", "8"}, {"Q", "4"},
                              {"R", "2"}, {"X", "6"}, {"Y", "3"}})
      env_.DefineFunction(name, text);
    env_.CompileAll();
  }
  void TearDown() override { env_.ReleaseAll(); }
  TVXEvEnvironment env_;
};

TEST_P(ExpressionTable, Rows) {
  TScopedFormatSettings settings(GetParam());
  for (const TRow& row : kRows) {
    if (!row.Text) break;
    const std::string expected = GetParam() == ',' && row.CommaValue ? row.CommaValue : row.Value;
    EXPECT_TRUE(IsValue(Evaluate(row.Text, nullptr, &env_), row.Kind, expected)) << "«" << row.Text << "»";
  }
}

TEST_P(ExpressionTable, TextsAreCutAt255Bytes) {
  TScopedFormatSettings settings(GetParam());
  TVXEvResultRec r = Evaluate("'" + kA200 + "' + '" + kB200 + "'");
  EXPECT_TRUE(IsValue(r, K::evkString, kA200 + std::string(55, 'b')));
  r = Evaluate("'" + std::string(300, 'x') + "'");
  EXPECT_EQ(r.TextValue().size(), 255u);
  r = Evaluate("FOO" + std::string(300, 'O') + "(1)");
  EXPECT_EQ(r.TextValue().size(), 255u);
  EXPECT_EQ(r.TextValue().substr(0, 22), "Unknown function : FOO");
  // On a character boundary of the system code page (UTF-8 here): é is two bytes.
  r = Evaluate("'" + std::string(254, 'a') + "' + '\xC3\xA9'");
  EXPECT_EQ(r.TextValue(), std::string(254, 'a'));
  r = Evaluate("'" + std::string(253, 'a') + "' + '\xC3\xA9'");
  EXPECT_EQ(r.TextValue(), std::string(253, 'a') + "\xC3\xA9");
}

TEST_P(ExpressionTable, DecimalSeparatorOfTheLocaleIsReadWhenCompiling) {
  TScopedFormatSettings settings(GetParam());
  EXPECT_TRUE(IsValue(Evaluate("STR(1.25)"), K::evkString, GetParam() == ',' ? "1,25" : "1.25"));
  // A decimal comma in the text is no number on either locale: "," is not a number character.
  EXPECT_TRUE(IsValue(Evaluate("1,5"), K::evkError, "Illegal character in numeric contant \"1,5\""));
}

INSTANTIATE_TEST_SUITE_P(DecimalSeparator, ExpressionTable, ::testing::Values('.', ','),
                         [](const ::testing::TestParamInfo<char>& info) {
                           return info.param == '.' ? std::string("Point") : std::string("Comma");
                         });

TEST(Evaluator, RaisesOnlyWhenNotCompiled) {
  TVXEvaluator ev;
  TVXEvResultRec r;
  try {
    ev.ComputeResult(r);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Evaluator not prepared");
  }
  EXPECT_THROW(ev.AccumulateAggregates(), Exception);
  ev.Compile("1 + 1");
  ev.ComputeResult(r);
  EXPECT_TRUE(IsValue(r, K::evkInteger, "2"));
  ev.Compile("'again'");  // replaces the list
  ev.ComputeResult(r);
  EXPECT_TRUE(IsValue(r, K::evkString, "again"));
  ev.ReleaseCompiled();
  EXPECT_FALSE(ev.IsCompiled());
  EXPECT_THROW(ev.ComputeResult(r), Exception);
}

TEST(Evaluator, CompiledFormIsPrefixOrder) {
  TVXEvaluator ev;
  ev.Compile("IF(1 > 0, 'pos', 'neg')");
  TVXFiFo* list = ev.CompiledList();
  ASSERT_EQ(list->Count(), 7);
  EXPECT_NE(dynamic_cast<TVXEvIfFunction*>(list->Items(0)), nullptr);
  auto* op = dynamic_cast<TVXEvElementOperator*>(list->Items(1));
  ASSERT_NE(op, nullptr);
  EXPECT_EQ(op->Operation(), TVXEvOpCode::opGreater);
  EXPECT_NE(dynamic_cast<TVXEvElementArgumentEnd*>(list->Items(6)), nullptr);
  // a - b + c: add, subtract, a, b, c.
  ev.Compile("1 - 2 + 3");
  list = ev.CompiledList();
  ASSERT_EQ(list->Count(), 5);
  EXPECT_EQ(dynamic_cast<TVXEvElementOperator*>(list->Items(0))->Operation(), TVXEvOpCode::opAdd);
  EXPECT_EQ(dynamic_cast<TVXEvElementOperator*>(list->Items(1))->Operation(), TVXEvOpCode::opSubtract);
}

TEST(Evaluator, ArgumentSplitting) {
  // Three arguments: the separator inside quotes does not split.
  EXPECT_TRUE(IsValue(Evaluate("IF(TRUE, 'x,y', 'z')"), K::evkString, "x,y"));
  // A trailing separator stays part of the last argument: F(a,) has the one argument "a,".
  EXPECT_TRUE(IsValue(Evaluate("TYPEOF(1,)"), K::evkString, "ERROR"));
  EXPECT_TRUE(IsValue(Evaluate("UPPER(1,)"), K::evkError, "Illegal character in numeric contant \"1,\""));
  // An empty argument is an empty factor.
  EXPECT_TRUE(IsValue(Evaluate("IF(TRUE,,2)"), K::evkError, "Error in expression : "));
  EXPECT_TRUE(IsValue(Evaluate("COPY('abc', (1), 2)"), K::evkString, "ab"));
}

// A chain of one level's operators, however long, is no nesting: it compiles and
// evaluates to its value (and in linear time: the 100,000-term rows would not finish
// otherwise).
TEST(Evaluator, ChainsOfAnyLengthAreComputed) {
  struct {
    const char* First;
    const char* Next;  // operator and term, repeated
    int Terms;
    K Kind;
    const char* Value;
  } rows[] = {
      {"1", "+1", 300, K::evkInteger, "300"},
      {"1", "+1", 100000, K::evkInteger, "100000"},
      {"1", " - 1", 300, K::evkInteger, "-298"},  // folds to the left
      {"2.5", "*1", 100000, K::evkFloat, "2.5"},
      {"1", "/1", 300, K::evkFloat, "1"},
      {"FALSE", " or FALSE", 300, K::evkBoolean, "false"},
      {"TRUE", " and TRUE", 100000, K::evkBoolean, "true"},
      {"(1=1)", " or 1+1", 100000, K::evkError, "Operator OR is not compatible with string expressions"},
  };
  for (const auto& row : rows) {
    std::string text = row.First;
    for (int i = 1; i < row.Terms; ++i) text += row.Next;
    EXPECT_TRUE(IsValue(Evaluate(text), row.Kind, row.Value)) << row.First << row.Next << " x " << row.Terms;
  }
  // A long chain deep inside brackets: the brackets count, the chain does not.
  std::string sum = "1";
  for (int i = 1; i < 300; ++i) sum += "+1";
  EXPECT_TRUE(IsValue(Evaluate(std::string(256, '(') + sum + std::string(256, ')')), K::evkInteger, "300"));
}

// Brackets, calls, "not" and signs nest; 256 levels are computed, one more is an error
// value, and no depth exhausts the stack.
TEST(Evaluator, NestingPastTheBoundIsAnErrorNotACrash) {
  struct {
    const char* Open;
    const char* Inner;
    const char* Close;
    int Repeats;  // the repeats that make 256 levels
    K Kind;
    const char* Value;
  } rows[] = {
      {"(", "1", ")", 256, K::evkInteger, "1"},
      {"not ", "TRUE", "", 256, K::evkBoolean, "true"},
      {"INT(", "1", ")", 256, K::evkInteger, "1"},
      {"-(", "1", ")", 128, K::evkInteger, "1"},  // a sign and a bracket
      // Each level's bracket is the right operand of an inner operator of a chain.
      {"1*(", "1", ")+1", 256, K::evkInteger, "257"},
  };
  auto nest = [](const auto& row, int repeats) {
    std::string text;
    for (int i = 0; i < repeats; ++i) text += row.Open;
    text += row.Inner;
    for (int i = 0; i < repeats; ++i) text += row.Close;
    return text;
  };
  for (const auto& row : rows) {
    EXPECT_TRUE(IsValue(Evaluate(nest(row, row.Repeats)), row.Kind, row.Value)) << row.Open;
    // The innermost factor is the error; the levels around it pass it on or make their own.
    EXPECT_EQ(Evaluate(nest(row, row.Repeats + 1)).ValueKind, K::evkError) << row.Open;
  }
  EXPECT_TRUE(IsValue(Evaluate(nest(rows[0], 257)), K::evkError, "Error in expression : 1"));
  std::string deep = std::string(100000, '(') + "1" + std::string(100000, ')');
  TVXEvResultRec r = Evaluate(deep);
  EXPECT_EQ(r.ValueKind, K::evkError);
  EXPECT_EQ(r.TextValue().substr(0, 22), "Error in expression : ");
  std::string nots;
  for (int i = 0; i < 5000; ++i) nots += "not ";
  EXPECT_EQ(Evaluate(nots + "TRUE").ValueKind, K::evkError);
}

}  // namespace
