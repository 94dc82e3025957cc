/*
 * Looks up and lists what a class publishes by walking from its class info up the parent chain.
 * Single lookups go from the most derived class towards the root and stop at the first match,
 * while the full list is built from the root down. Names match without regard to case.
 */
#include "ClassInfo.h"

#include "platform/rtl/CodePage.h"

std::optional<std::int64_t> TEnumInfo::ValueOf(std::string_view name) const {
  for (std::size_t i = 0; i < Names.size(); ++i)
    if (SameText(Names[i], name)) return static_cast<std::int64_t>(i);
  return std::nullopt;
}

std::string TEnumInfo::NameOf(std::int64_t value) const {
  if (value < 0 || value >= static_cast<std::int64_t>(Names.size())) return {};
  return Names[static_cast<std::size_t>(value)];
}

TClassInfo::TClassInfo(std::string name, const TClassInfo* parent, Factory factory,
                       std::vector<TPropInfo> properties, std::vector<TMethodInfo> methods)
    : name_(std::move(name)),
      parent_(parent),
      factory_(std::move(factory)),
      properties_(std::move(properties)),
      methods_(std::move(methods)) {}

TComponent* TClassInfo::Create(TComponent* owner) const {
  return factory_ ? factory_(owner) : nullptr;
}

bool TClassInfo::InheritsFrom(const TClassInfo& other) const {
  for (const TClassInfo* c = this; c; c = c->parent_)
    if (c == &other) return true;
  return false;
}

const TPropInfo* TClassInfo::FindProperty(std::string_view name) const {
  // A hidden entry ends the search with nullptr instead of going on to the parent, whose property
  // of that name would otherwise show through.
  for (const TClassInfo* c = this; c; c = c->parent_)
    for (const TPropInfo& p : c->properties_)
      if (SameText(p.Name, name)) return p.Hidden ? nullptr : &p;
  return nullptr;
}

const TMethodInfo* TClassInfo::FindMethod(std::string_view name) const {
  for (const TClassInfo* c = this; c; c = c->parent_)
    for (const TMethodInfo& m : c->methods_)
      if (SameText(m.Name, name)) return &m;
  return nullptr;
}

std::vector<const TPropInfo*> TClassInfo::AllProperties() const {
  std::vector<const TClassInfo*> chain;
  for (const TClassInfo* c = this; c; c = c->parent_) chain.push_back(c);
  std::vector<const TPropInfo*> out;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    for (const TPropInfo& p : (*it)->properties_) {
      // A redeclaration in a derived class replaces the inherited one in place.
      bool replaced = false;
      // With A and B in the root and A and C in a derived class, the result is the derived A, then
      // B, then C.
      for (auto& q : out)
        if (SameText(q->Name, p.Name)) {
          q = &p;
          replaced = true;
        }
      if (!replaced) out.push_back(&p);
    }
  // Hidden entries go only now: they must first replace the inherited entry, or that one would
  // stay in the list.
  std::erase_if(out, [](const TPropInfo* p) { return p->Hidden; });
  return out;
}
