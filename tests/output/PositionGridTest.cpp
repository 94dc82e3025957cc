/*
 * Checks the ranking that turns positions into ordinals: positions are collected, rounded to whole
 * numbers with halves going to even, and the distinct results above zero are numbered upwards from
 * 1. Collecting has to be begun before positions are added, and AssignOrdinals ends it. Fixed
 * cases pin the edges, and random pages are compared with a reference ranking.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "output/PositionGrid.h"
#include "tests/output/ExportTestSupport.h"

namespace {

struct TRankCase {
  const char* Name;
  std::vector<long double> Positions;
  std::vector<int> Ordinals;  // OrdinalOf each position, in order
  int Entries;
};

class Ranking : public ::testing::TestWithParam<TRankCase> {};

TEST_P(Ranking, NumbersDistinctRoundedPositionsFromOne) {
  const TRankCase& c = GetParam();
  TVXPositions p;
  p.BeginCollect();
  for (long double x : c.Positions) p.AddPosition(x);
  p.AssignOrdinals();
  EXPECT_FALSE(p.Collecting());
  EXPECT_EQ(p.Count(), c.Entries);
  std::vector<int> got;
  for (long double x : c.Positions) got.push_back(p.OrdinalOf(x));
  EXPECT_EQ(got, c.Ordinals);
}

// In HalvesToEven 100.5 and 99.5 both round to 100 and share ordinal 1, while 101.5 becomes 102
// and gets 2. In ZeroAndBelowStayOut 0 and 0.4 share one entry, so with -5, 80 and 120 there are 4
// entries, but those not above zero keep ordinal 0.
INSTANTIATE_TEST_SUITE_P(
    Positions, Ranking,
    ::testing::Values(
        TRankCase{"ApartAfterRounding", {100.4L, 100.6L, 250.0L}, {1, 2, 3}, 3},
        TRankCase{"TogetherAfterRounding", {100.4L, 99.6L, 250.0L}, {1, 1, 2}, 2},
        TRankCase{"HalvesToEven", {100.5L, 101.5L, 99.5L}, {1, 2, 1}, 2},
        TRankCase{"DescendingInput", {300, 200, 100}, {3, 2, 1}, 3},
        TRankCase{"ZeroAndBelowStayOut", {0, 120, -5, 80, 0.4L}, {0, 2, 0, 1, 0}, 4},
        TRankCase{"FarDownALongReport", {12345678.0L, 5, 9999999.0L, 1e12L}, {3, 1, 2, 4}, 4},
        TRankCase{"Empty", {}, {}, 0}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(Positions, KeepsTheFirstValueAndIgnoresWhatComesOutsideCollecting) {
  TVXPositions p;
  p.AddPosition(50);  // not collecting yet
  p.BeginCollect();
  p.AddPosition(100.4L);
  p.AddPosition(99.6L);
  p.AssignOrdinals();
  p.AddPosition(300);  // collecting ended
  ASSERT_EQ(p.Count(), 1);
  // 99.6 rounds to the same 100 but does not replace the value that came first.
  EXPECT_EQ(p.Entry(0).Position, 100.4L);
  EXPECT_TRUE(p.Entry(0).Ranked);
  EXPECT_EQ(p.OrdinalOf(50), 0);
  EXPECT_EQ(p.OrdinalOf(300), 0);
}

TEST(Positions, EqualsTheSelectionRankingOnRandomPages) {
  std::mt19937 rng(8);
  // Tenths on a small range, so that many positions round together and halves occur.
  std::uniform_int_distribution<int> tenths(-200, 4000);
  for (int page = 0; page < 200; ++page) {
    std::vector<long double> xs(1 + page % 60);
    for (long double& x : xs) x = tenths(rng) / 10.0L;
    TVXPositions p;
    p.BeginCollect();
    for (long double x : xs) p.AddPosition(x);
    p.AssignOrdinals();
    std::vector<int> got;
    for (long double x : xs) got.push_back(p.OrdinalOf(x));
    ASSERT_EQ(got, ReferenceOrdinals(xs)) << "page " << page;
  }
}

}  // namespace
