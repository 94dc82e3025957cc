/*
 * Owns a list of items built by a factory and reports changes through OnChange, which stays silent
 * while an update is open. Items reach their collection for their index and to pass on their own
 * changes.
 */
#include "platform/classes/Collection.h"

#include <algorithm>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"

const TClassInfo& TCollectionItem::StaticClass() {
  static const TClassInfo info("TCollectionItem", &TPersistent::StaticClass(), nullptr);
  return info;
}

int TCollectionItem::Index() const {
  const auto& items = collection_.items_;
  // An item still being built by the factory is not in the list yet and gets -1.
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i].get() == this) return static_cast<int>(i);
  return -1;
}

void TCollectionItem::Changed() { collection_.Changed(); }

const TClassInfo& TCollection::StaticClass() {
  static const TClassInfo info("TCollection", &TPersistent::StaticClass(), nullptr);
  return info;
}

TCollectionItem& TCollection::Item(int index) const {
  if (index < 0 || index >= Count()) throw EListError(Format("List index out of bounds (%d)", index));
  return *items_[static_cast<std::size_t>(index)];
}

TCollectionItem& TCollection::Add() {
  items_.push_back(factory_(*this));
  Changed();
  return *items_.back();
}

void TCollection::Delete(int index) {
  Item(index);  // the range check
  items_.erase(items_.begin() + index);
  Changed();
}

void TCollection::Clear() {
  if (items_.empty()) return;
  items_.clear();
  Changed();
}

void TCollection::EndUpdate() {
  // From 2 the first call leaves 1 and stays silent; the second reaches 0 and notifies, even if
  // nothing changed.
  updating_ = std::max(0, updating_ - 1);
  Changed();
}

void TCollection::Changed() {
  if (updating_ == 0 && OnChange) OnChange();
}
