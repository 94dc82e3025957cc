/*
 * Turns scattered positions into ascending ranks in two phases. Between BeginCollect and
 * AssignOrdinals, AddPosition gathers one entry per rounded value; afterwards OrdinalOf reads the
 * ranks. Both find entries through IndexOf, which tries a small ring of recent values before the
 * hash.
 */
#include "output/PositionGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/rtl/Rounding.h"

namespace {
constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
}

// Sets rounded even on a miss, which AddPosition needs as the new key; a hit in the ring leaves it
// unset.
std::size_t TVXPositions::Lookup(long double x, const TBits& bits, std::int64_t& rounded) const {
  rounded = RoundHalfEven(x);
  auto it = byRounded_.find(rounded);
  if (it == byRounded_.end()) return kNone;
  Remember(bits, it->second);
  return it->second;
}

void TVXPositions::Remember(const TBits& bits, std::size_t index) const {
  recentX_[recentNext_] = bits;
  recentIndex_[recentNext_] = index;
  // Once all 8 slots are filled, the oldest is overwritten.
  recentNext_ = (recentNext_ + 1) % kRecent;
  if (recentCount_ < kRecent) ++recentCount_;
}

int TVXPositions::AddPosition(long double x) {
  if (!collecting_) return -1;
  std::int64_t rounded = 0;
  std::size_t index = IndexOf(x, rounded);
  if (index == kNone) {
    index = entries_.size();
    byRounded_.emplace(rounded, index);
    TVXPositionEntry e;
    e.Position = x;
    entries_.push_back(e);
    Remember(BitsOf(x), index);
  }
  return static_cast<int>(index);
}

void TVXPositions::AssignOrdinals() {
  collecting_ = false;
  std::vector<std::size_t> order;
  order.reserve(entries_.size());
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const TVXPositionEntry& e = entries_[i];
    // Infinity is never smaller than anything, so it is not ranked either.
    if (!e.Ranked && e.Position > 0 && std::isfinite(e.Position)) order.push_back(i);
  }
  // Entries never round alike, so their positions differ and the order has no ties.
  std::sort(order.begin(), order.end(),
            [this](std::size_t a, std::size_t b) { return entries_[a].Position < entries_[b].Position; });
  // Adding 30.2, 10 and 30.4 makes two entries, numbered 2 and 1; looking up 29.8 then gives 2.
  int n = 0;
  for (std::size_t i : order) {
    entries_[i].Ordinal = ++n;
    entries_[i].Ranked = true;
  }
}

int TVXPositions::OrdinalOf(long double x) const {
  std::int64_t rounded = 0;
  std::size_t index = IndexOf(x, rounded);
  return index == kNone ? 0 : entries_[index].Ordinal;
}
