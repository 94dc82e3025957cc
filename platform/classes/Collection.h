#pragma once
// Collections: a persistent list of items of one class, owned by the collection and written
// in component text as "Panels = <item ... end item ... end>". The component stream clears
// a collection and adds one item per "item" block, then sets the block's properties on it.
#include <functional>
#include <memory>
#include <vector>

#include "platform/classes/ClassInfo.h"
#include "platform/classes/Persistent.h"

class TCollection;

class TCollectionItem : public TPersistent {
 public:
  explicit TCollectionItem(TCollection& collection) : collection_(collection) {}
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  TCollection& Collection() const { return collection_; }
  int Index() const;

 protected:
  // Tells the collection (and through it its owner) that this item's look changed.
  void Changed();

 private:
  TCollection& collection_;
};

class TCollection : public TPersistent {
 public:
  using ItemFactory = std::function<std::unique_ptr<TCollectionItem>(TCollection&)>;
  explicit TCollection(ItemFactory factory) : factory_(std::move(factory)) {}
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  int Count() const { return static_cast<int>(items_.size()); }
  // Raises EListError for an index outside 0..Count-1.
  TCollectionItem& Item(int index) const;
  TCollectionItem& Add();
  void Delete(int index);
  void Clear();

  // Between BeginUpdate and EndUpdate no change is reported; EndUpdate reports one.
  void BeginUpdate() { ++updating_; }
  void EndUpdate();
  // Called after items came, went or changed (not while updating).
  std::function<void()> OnChange;

 private:
  friend class TCollectionItem;
  void Changed();

  ItemFactory factory_;
  std::vector<std::unique_ptr<TCollectionItem>> items_;
  int updating_ = 0;
};

// A collection whose items are all of class T (constructed from the collection).
template <class T>
class TOwnedCollection : public TCollection {
 public:
  TOwnedCollection()
      : TCollection([](TCollection& c) -> std::unique_ptr<TCollectionItem> { return std::make_unique<T>(c); }) {}
  T& operator[](int index) const { return static_cast<T&>(Item(index)); }
  T& Add() { return static_cast<T&>(TCollection::Add()); }
};

namespace props {
// A collection sub-object: read from and written as an item list.
template <class C, class G>
TPropInfo Collection(std::string name, G get) {
  TPropInfo p;
  p.Name = std::move(name);
  p.Kind = TPropKind::Collection;
  p.Get = [get](TObject& o) -> TPropValue {
    return static_cast<TObject*>(static_cast<TCollection*>(detail::InvokeGet(get, static_cast<C&>(o))));
  };
  return p;
}
}  // namespace props
