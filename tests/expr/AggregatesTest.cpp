#include <gtest/gtest.h>

#include <vector>

#include "expr/VXExpr.h"
#include "tests/expr/ExprTesting.h"

namespace {

using K = TVXEvKind;

// An expression over the named value V, which each step sets to the next text.
class Aggregates : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.DefineFunction("V", "0");
    env_.CompileAll();
  }
  void TearDown() override { env_.ReleaseAll(); }

  // Sets V to each value in turn and accumulates once per value.
  TVXEvResultRec Run(const std::string& text, const std::vector<std::string>& values, bool reset = true) {
    ev_.SetLocalEnvironment(&env_);
    ev_.Compile(text);
    if (reset) ev_.ResetAggregates();
    for (const std::string& v : values) {
      Set(v);
      ev_.AccumulateAggregates();
    }
    TVXEvResultRec r;
    ev_.ComputeResult(r);
    return r;
  }
  void Set(const std::string& text) {
    // V's compiled text is replaced by the value's, as a report stores a band variable.
    TVXEvaluator value;
    value.Compile(text);
    TVXEvResultRec r;
    value.ComputeResult(r);
    TVXEvEnvironment::StoreConstant(env_.FindConstantElement("V"), r);
  }

  TVXEvEnvironment env_;
  TVXEvaluator ev_;
};

TEST_F(Aggregates, Sequences) {
  struct Case {
    const char* Text;
    std::vector<std::string> Values;
    K Kind;
    const char* Value;
  } cases[] = {
      {"SUM(V)", {}, K::evkInteger, "0"},
      {"MAX(V)", {}, K::evkInteger, "0"},
      {"MIN(V)", {}, K::evkInteger, "0"},
      {"COUNT", {}, K::evkInteger, "0"},
      {"AVERAGE(V)", {}, K::evkFloat, "0"},  // after a reset
      {"SUM(V)", {"1", "2", "3"}, K::evkInteger, "6"},
      {"SUM(V)", {"1.5", "2.25"}, K::evkFloat, "3.75"},
      {"SUM(V)", {"1", "TRUE", "2"}, K::evkInteger, "3"},
      {"SUM(V)", {"1", "1/0", "2"}, K::evkInteger, "3"},
      {"SUM(V)", {"1", "'x'", "2"}, K::evkError, ""},
      {"SUM(V)", {"'x'", "1"}, K::evkError, ""},
      {"SUM(V)", {"TRUE", "1"}, K::evkError, ""},
      {"SUM()", {"1", "2"}, K::evkInteger, "0"},
      {"SUM(V, V)", {"1", "2"}, K::evkInteger, "0"},
      // A total that leaves the 32-bit range goes on as a float.
      {"SUM(V)", {"2147483647", "1"}, K::evkFloat, "2147483648"},
      {"SUM(V)", {"0-2147483647", "0-2", "1"}, K::evkFloat, "-2147483648"},
      // Integers and floats add as floats, whichever came first.
      {"SUM(V)", {"1", "0.5"}, K::evkFloat, "1.5"},
      {"SUM(V)", {"0.5", "1"}, K::evkFloat, "1.5"},
      {"AVERAGE(V)", {"2", "4"}, K::evkFloat, "3"},
      {"AVERAGE(V)", {"2", "TRUE", "4"}, K::evkFloat, "2"},
      {"AVERAGE(V)", {"2", "'x'"}, K::evkError, ""},
      {"AVERAGE()", {"2", "4"}, K::evkFloat, "0"},
      {"MAX(V)", {"'b'", "'a'", "'c'"}, K::evkString, "c"},
      {"MAX(V)", {"'a'", "'ab'"}, K::evkString, "ab"},
      {"MIN(V)", {"'B'", "'a'"}, K::evkString, "B"},
      {"MIN(V)", {"TRUE", "FALSE", "TRUE"}, K::evkBoolean, "false"},
      {"MAX(V)", {"TRUE", "FALSE", "TRUE"}, K::evkBoolean, "true"},
      {"MAX(V)", {"3", "7", "5"}, K::evkInteger, "7"},
      {"MIN(V)", {"3", "0-7", "5"}, K::evkInteger, "-7"},
      {"MAX(V)", {"1.5", "0.5"}, K::evkFloat, "1.5"},
      {"MAX(V)", {"3", "7.5"}, K::evkFloat, "7.5"},
      {"MAX(V)", {"3", "'z'", "4"}, K::evkInteger, "4"},
      {"MAX(V)", {"1/0", "5"}, K::evkError, "Cannot divide by 0"},
      {"MAX()", {"1", "2"}, K::evkInteger, "0"},
      {"COUNT", {"1", "2", "3"}, K::evkInteger, "3"},
      {"COUNT(1)", {"1"}, K::evkError, "COUNT - Too many arguments"},
      {"SUM(COUNT)", {"0", "0", "0"}, K::evkInteger, "6"},
      {"SUM(V) / COUNT", {"2", "4"}, K::evkFloat, "3"},
  };
  for (const auto& c : cases)
    EXPECT_TRUE(IsValue(Run(c.Text, c.Values), c.Kind, c.Value)) << "«" << c.Text << "» " << c.Values.size();
}

TEST_F(Aggregates, ComputingDoesNotAccumulateAndResetStartsAgain) {
  TVXEvResultRec r = Run("COUNT", {"0", "0"});
  EXPECT_TRUE(IsValue(r, K::evkInteger, "2"));
  ev_.ComputeResult(r);
  ev_.ComputeResult(r);
  EXPECT_TRUE(IsValue(r, K::evkInteger, "2"));
  ev_.ResetAggregates();
  ev_.ComputeResult(r);
  EXPECT_TRUE(IsValue(r, K::evkInteger, "0"));

  r = Run("SUM(V)", {"1", "'x'"});
  EXPECT_EQ(r.ValueKind, K::evkError);
  ev_.ResetAggregates();  // the error lasts until reset
  Set("5");
  ev_.AccumulateAggregates();
  ev_.ComputeResult(r);
  EXPECT_TRUE(IsValue(r, K::evkInteger, "5"));

  // A new element that has been neither reset nor accumulated gives the zero record.
  r = Run("AVERAGE(V)", {}, false);
  EXPECT_TRUE(IsValue(r, K::evkInteger, "0"));
  EXPECT_TRUE(ev_.HasAggregates());
  ev_.Compile("1 + 2");
  EXPECT_FALSE(ev_.HasAggregates());
}

}  // namespace
