#pragma once
// Ranking of the free positions of a page's text items into grid numbers: the distinct
// positions (two positions are the same when they round to the same integer, halves to
// even) get the numbers 1, 2, 3, ... in ascending order. Positions of 0 or less stay
// unranked (number 0), so grids that count from 1 leave them out.
//
// Collecting and lookup go through a hash of the rounded position, and ranking sorts once,
// so a page of n items costs O(n log n) instead of a scan of the list per item.
#include <cstdint>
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
  // Ignored unless collecting; a position that rounds like an earlier one adds nothing.
  void AddPosition(long double x);
  // Ends collecting and numbers the entries; positions that are not above 0 (or are not
  // finite) keep 0.
  void AssignOrdinals();
  // The number of the entry that x rounds to; 0 when there is none.
  int OrdinalOf(long double x) const;

  bool Collecting() const { return collecting_; }
  int Count() const { return static_cast<int>(entries_.size()); }
  const TVXPositionEntry& Entry(int index) const { return entries_.at(static_cast<std::size_t>(index)); }

 private:
  std::vector<TVXPositionEntry> entries_;  // in the order first seen
  std::unordered_map<std::int64_t, std::size_t> byRounded_;
  bool collecting_ = false;
};
