#pragma once
// Ranking of the free positions of a page's text items into grid numbers: the distinct
// positions (two positions are the same when they round to the same integer, halves to
// even) get the numbers 1, 2, 3, ... in ascending order. Positions of 0 or less stay
// unranked (number 0), so grids that count from 1 leave them out.
//
// Collecting and lookup go through a hash of the rounded position, and ranking sorts once,
// so a page of n items costs O(n log n) instead of a scan of the list per item.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <vector>

#include "platform/classes/Persistent.h"

class TVXPositionEntry : public TObject {
 public:
  long double Position = 0;  // the first value seen for this rounded position, unrounded
  int Ordinal = 0;           // 1 for the smallest; 0 while unranked
  bool Ranked = false;
};

class TVXPositions : public TObject {
 public:
  void BeginCollect() { collecting_ = true; }
  // Ignored unless collecting (-1); a position that rounds like an earlier one adds
  // nothing. Returns the index of the entry x belongs to.
  int AddPosition(long double x);
  // Ends collecting and numbers the entries; positions that are not above 0 (or are not
  // finite) keep 0.
  void AssignOrdinals();
  // The number of the entry that x rounds to; 0 when there is none.
  int OrdinalOf(long double x) const;

  bool Collecting() const { return collecting_; }
  int Count() const { return static_cast<int>(entries_.size()); }
  const TVXPositionEntry& Entry(int index) const { return entries_.at(static_cast<std::size_t>(index)); }

 private:
  // The last values looked up, by their bits: a page repeats few positions (a row's Y, a
  // column's X), and an exact repeat needs neither rounding nor hashing. Bits that differ
  // for equal values (0 and -0) only cost a miss.
  struct TBits {
    std::uint64_t Mantissa = 0;
    std::uint16_t Exponent = 0;
    bool operator==(const TBits&) const = default;
  };
  static TBits BitsOf(long double x) {
    static_assert(std::numeric_limits<long double>::digits == 64, "the 80-bit extended format");
    TBits b;
    std::memcpy(&b.Mantissa, &x, sizeof b.Mantissa);
    std::memcpy(&b.Exponent, reinterpret_cast<const unsigned char*>(&x) + sizeof b.Mantissa, sizeof b.Exponent);
    return b;
  }
  // The entry x rounds to, or SIZE_MAX with its rounded value in rounded.
  std::size_t IndexOf(long double x, std::int64_t& rounded) const {
    // Newest first: a row's Y repeats at once, a column's X after one value per column.
    const TBits bits = BitsOf(x);
    for (int k = 1; k <= recentCount_; ++k) {
      int i = recentNext_ - k;
      if (i < 0) i += kRecent;
      if (recentX_[i] == bits) return recentIndex_[i];
    }
    return Lookup(x, bits, rounded);
  }
  std::size_t Lookup(long double x, const TBits& bits, std::int64_t& rounded) const;
  void Remember(const TBits& bits, std::size_t index) const;

  std::vector<TVXPositionEntry> entries_;  // in the order first seen
  std::unordered_map<std::int64_t, std::size_t> byRounded_;
  static constexpr int kRecent = 8;
  mutable TBits recentX_[kRecent] = {};
  mutable std::size_t recentIndex_[kRecent] = {};
  mutable int recentCount_ = 0;
  mutable int recentNext_ = 0;
  bool collecting_ = false;
};
