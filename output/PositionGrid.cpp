#include "output/PositionGrid.h"

#include <algorithm>
#include <cmath>

#include "platform/rtl/Rounding.h"

void TVXPositions::AddPosition(long double x) {
  if (!collecting_) return;
  auto [it, added] = byRounded_.try_emplace(RoundHalfEven(x), entries_.size());
  if (!added) return;
  TVXPositionEntry e;
  e.Position = x;
  entries_.push_back(e);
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
  int n = 0;
  for (std::size_t i : order) {
    entries_[i].Ordinal = ++n;
    entries_[i].Ranked = true;
  }
}

int TVXPositions::OrdinalOf(long double x) const {
  auto it = byRounded_.find(RoundHalfEven(x));
  return it == byRounded_.end() ? 0 : entries_[it->second].Ordinal;
}
