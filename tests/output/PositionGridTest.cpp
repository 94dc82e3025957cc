#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "output/PositionGrid.h"
#include "platform/rtl/Rounding.h"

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
  EXPECT_EQ(p.Entry(0).Position, 100.4L);
  EXPECT_TRUE(p.Entry(0).Ranked);
  EXPECT_EQ(p.OrdinalOf(50), 0);
  EXPECT_EQ(p.OrdinalOf(300), 0);
}

// The ranking as a selection of the smallest unranked position, pass after pass, with
// first-match lookup: what the hashed and sorted ranking must equal on any input.
std::vector<int> SelectionRanking(const std::vector<long double>& xs) {
  struct E {
    long double Pos;
    int Ord = 0;
    bool Ranked = false;
  };
  std::vector<E> es;
  for (long double x : xs) {
    bool seen = false;
    for (const E& e : es) seen = seen || RoundHalfEven(e.Pos) == RoundHalfEven(x);
    if (!seen) es.push_back({x});
  }
  for (std::size_t n = 1; n <= es.size(); ++n) {
    E* chosen = nullptr;
    for (E& e : es)
      if (e.Pos > 0 && !e.Ranked && (!chosen || e.Pos < chosen->Pos)) chosen = &e;
    if (!chosen) break;
    chosen->Ord = static_cast<int>(n);
    chosen->Ranked = true;
  }
  std::vector<int> out;
  for (long double x : xs)
    for (const E& e : es)
      if (RoundHalfEven(e.Pos) == RoundHalfEven(x)) {
        out.push_back(e.Ord);
        break;
      }
  return out;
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
    ASSERT_EQ(got, SelectionRanking(xs)) << "page " << page;
  }
}

}  // namespace
