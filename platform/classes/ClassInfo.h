#pragma once
// Class information: a class's name, its parent, how to create it, and its published
// properties and methods. The component stream reads and writes objects only through
// these tables, so a class publishes exactly what a window definition may set.
#include <any>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/classes/Persistent.h"

class TComponent;

// Names of an enumeration's values 0..n-1, as the stream writes them.
struct TEnumInfo {
  std::vector<std::string> Names;
  std::optional<std::int64_t> ValueOf(std::string_view name) const;  // case-insensitive
  std::string NameOf(std::int64_t value) const;                       // empty when out of range
};

// A set of enumeration values, one bit per value (at most 64).
template <class E>
class TSet {
 public:
  constexpr TSet() = default;
  constexpr TSet(std::initializer_list<E> items) {
    for (E e : items) Include(e);
  }
  constexpr static TSet FromBits(std::uint64_t bits) {
    TSet s;
    s.bits_ = bits;
    return s;
  }
  constexpr bool Contains(E e) const { return bits_ & Bit(e); }
  constexpr void Include(E e) { bits_ |= Bit(e); }
  constexpr void Exclude(E e) { bits_ &= ~Bit(e); }
  constexpr std::uint64_t Bits() const { return bits_; }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr bool operator==(const TSet&) const = default;

 private:
  static constexpr std::uint64_t Bit(E e) { return std::uint64_t(1) << static_cast<unsigned>(e); }
  std::uint64_t bits_ = 0;
};

// An event property's value: the handler and the name of the published method it was
// bound to (what the stream writes).
template <class Sig>
struct TEvent {
  std::function<Sig> Handler;
  std::string MethodName;
  explicit operator bool() const { return static_cast<bool>(Handler); }
  template <class... A>
  decltype(auto) operator()(A&&... args) const {
    return Handler(std::forward<A>(args)...);
  }
};
using TNotifyEvent = TEvent<void(TObject* Sender)>;

// A method reference as the stream moves it: a name, and std::function<Sig> in Fn.
struct TMethodRef {
  std::string Name;
  std::any Fn;
  bool operator==(const TMethodRef& other) const { return Name == other.Name; }
};

// Inert: a property that window definitions carry but that has no effect here (designer
// settings such as PixelsPerInch or an input-method name); any value is accepted and dropped.
// Collection: a TCollection sub-object, streamed as an item list (platform/classes/Collection.h).
enum class TPropKind { Integer, Float, String, Boolean, Enum, Set, Object, Collection, Component, Event, Inert };

using TPropValue = std::variant<std::monostate, std::int64_t, long double, std::string, bool,
                                TObject*, TMethodRef>;

struct TPropInfo {
  std::string Name;
  TPropKind Kind = TPropKind::Integer;
  const TEnumInfo* Enum = nullptr;            // Enum, and the elements of a Set
  // Component: the class a reference must have (a function, so a class may refer to itself).
  const TClassInfo& (*RefClass)() = nullptr;
  std::function<TPropValue(TObject&)> Get;
  std::function<void(TObject&, const TPropValue&)> Set;  // absent for Object
  std::optional<TPropValue> Default;          // a value equal to it is not written
  std::function<bool(TObject&)> Stored;       // absent: stored
  // Integer properties that the stream may also write as an identifier (colours, charsets).
  std::function<std::optional<std::int64_t>(std::string_view)> IdentToInt;
  std::function<std::optional<std::string>(std::int64_t)> IntToIdent;
  // A class that takes back a property its parent publishes: the stream neither reads nor
  // writes it for that class and its descendants.
  bool Hidden = false;

  TPropInfo&& WithDefault(TPropValue v) && { Default = std::move(v); return std::move(*this); }
  TPropInfo&& NoDefault() && { Default.reset(); return std::move(*this); }
  TPropInfo&& StoredWhen(std::function<bool(TObject&)> f) && { Stored = std::move(f); return std::move(*this); }
  TPropInfo&& NotStored() && { Stored = [](TObject&) { return false; }; return std::move(*this); }
  TPropInfo&& WithIdents(std::function<std::optional<std::int64_t>(std::string_view)> toInt,
                         std::function<std::optional<std::string>(std::int64_t)> toIdent) && {
    IdentToInt = std::move(toInt);
    IntToIdent = std::move(toIdent);
    return std::move(*this);
  }
};

struct TMethodInfo {
  std::string Name;
  std::function<TMethodRef(TObject& self)> Bind;
};

class TClassInfo {
 public:
  using Factory = std::function<TComponent*(TComponent* owner)>;
  TClassInfo(std::string name, const TClassInfo* parent, Factory factory,
             std::vector<TPropInfo> properties = {}, std::vector<TMethodInfo> methods = {});

  const std::string& Name() const { return name_; }
  const TClassInfo* Parent() const { return parent_; }
  bool CanCreate() const { return static_cast<bool>(factory_); }
  TComponent* Create(TComponent* owner) const;
  bool InheritsFrom(const TClassInfo& other) const;

  // Own and inherited properties, case-insensitive; the most derived declaration wins.
  const TPropInfo* FindProperty(std::string_view name) const;
  const TMethodInfo* FindMethod(std::string_view name) const;
  // All published properties in stream order: the root class's first.
  std::vector<const TPropInfo*> AllProperties() const;

 private:
  std::string name_;
  const TClassInfo* parent_;
  Factory factory_;
  std::vector<TPropInfo> properties_;
  std::vector<TMethodInfo> methods_;
};

// ---- Builders for property and method tables.
namespace props {

namespace detail {
template <class C, class G>
decltype(auto) InvokeGet(G get, C& c) {
  return std::invoke(get, c);
}
template <class C, class S, class V>
void InvokeSet(S set, C& c, V&& v) {
  if constexpr (std::is_member_object_pointer_v<S>)
    c.*set = std::forward<V>(v);
  else
    std::invoke(set, c, std::forward<V>(v));
}
}  // namespace detail

template <class C, class G, class S>
TPropInfo Integer(std::string name, G get, S set, std::optional<std::int64_t> def = 0) {
  TPropInfo p;
  p.Name = std::move(name);
  p.Kind = TPropKind::Integer;
  p.Get = [get](TObject& o) -> TPropValue {
    return static_cast<std::int64_t>(detail::InvokeGet(get, static_cast<C&>(o)));
  };
  p.Set = [set](TObject& o, const TPropValue& v) {
    using T = std::decay_t<decltype(detail::InvokeGet(std::declval<G>(), std::declval<C&>()))>;
    detail::InvokeSet(set, static_cast<C&>(o), static_cast<T>(std::get<std::int64_t>(v)));
  };
  if (def) p.Default = *def;
  return p;
}

template <class C, class G, class S>
TPropInfo Float(std::string name, G get, S set, std::optional<long double> def = 0.0L) {
  TPropInfo p;
  p.Name = std::move(name);
  p.Kind = TPropKind::Float;
  p.Get = [get](TObject& o) -> TPropValue {
    return static_cast<long double>(detail::InvokeGet(get, static_cast<C&>(o)));
  };
  p.Set = [set](TObject& o, const TPropValue& v) {
    using T = std::decay_t<decltype(detail::InvokeGet(std::declval<G>(), std::declval<C&>()))>;
    detail::InvokeSet(set, static_cast<C&>(o), static_cast<T>(std::get<long double>(v)));
  };
  if (def) p.Default = *def;
  return p;
}

template <class C, class G, class S>
TPropInfo String(std::string name, G get, S set, std::optional<std::string> def = std::string()) {
  TPropInfo p;
  p.Name = std::move(name);
  p.Kind = TPropKind::String;
  p.Get = [get](TObject& o) -> TPropValue {
    return std::string(detail::InvokeGet(get, static_cast<C&>(o)));
  };
  p.Set = [set](TObject& o, const TPropValue& v) {
    detail::InvokeSet(set, static_cast<C&>(o), std::get<std::string>(v));
  };
  if (def) p.Default = *def;
  return p;
}

template <class C, class G, class S>
TPropInfo Boolean(std::string name, G get, S set, std::optional<bool> def = false) {
  TPropInfo p;
  p.Name = std::move(name);
  p.Kind = TPropKind::Boolean;
  p.Get = [get](TObject& o) -> TPropValue { return static_cast<bool>(detail::InvokeGet(get, static_cast<C&>(o))); };
  p.Set = [set](TObject& o, const TPropValue& v) {
    detail::InvokeSet(set, static_cast<C&>(o), std::get<bool>(v));
  };
  if (def) p.Default = *def;
  return p;
}

template <class C, class E, class G, class S>
TPropInfo Enum(std::string name, const TEnumInfo& info, G get, S set, std::optional<E> def) {
  TPropInfo p;
  p.Name = std::move(name);
  p.Kind = TPropKind::Enum;
  p.Enum = &info;
  p.Get = [get](TObject& o) -> TPropValue {
    return static_cast<std::int64_t>(detail::InvokeGet(get, static_cast<C&>(o)));
  };
  p.Set = [set](TObject& o, const TPropValue& v) {
    detail::InvokeSet(set, static_cast<C&>(o), static_cast<E>(std::get<std::int64_t>(v)));
  };
  if (def) p.Default = static_cast<std::int64_t>(*def);
  return p;
}

template <class C, class E, class G, class S>
TPropInfo Set(std::string name, const TEnumInfo& elements, G get, S set, std::optional<TSet<E>> def) {
  TPropInfo p;
  p.Name = std::move(name);
  p.Kind = TPropKind::Set;
  p.Enum = &elements;
  p.Get = [get](TObject& o) -> TPropValue {
    return static_cast<std::int64_t>(detail::InvokeGet(get, static_cast<C&>(o)).Bits());
  };
  p.Set = [set](TObject& o, const TPropValue& v) {
    detail::InvokeSet(set, static_cast<C&>(o),
                      TSet<E>::FromBits(static_cast<std::uint64_t>(std::get<std::int64_t>(v))));
  };
  if (def) p.Default = static_cast<std::int64_t>(def->Bits());
  return p;
}

// A persistent sub-object (Font, Page, SQL): the stream sets its properties by dotted path.
template <class C, class G>
TPropInfo Object(std::string name, G get) {
  TPropInfo p;
  p.Name = std::move(name);
  p.Kind = TPropKind::Object;
  p.Get = [get](TObject& o) -> TPropValue {
    return static_cast<TObject*>(detail::InvokeGet(get, static_cast<C&>(o)));
  };
  return p;
}

// A reference to another component, resolved by name once the whole text is read.
template <class C, class Ref, class G, class S>
TPropInfo Component(std::string name, G get, S set) {
  TPropInfo p;
  p.Name = std::move(name);
  p.Kind = TPropKind::Component;
  p.RefClass = &Ref::StaticClass;
  p.Get = [get](TObject& o) -> TPropValue {
    return static_cast<TObject*>(detail::InvokeGet(get, static_cast<C&>(o)));
  };
  p.Set = [set](TObject& o, const TPropValue& v) {
    detail::InvokeSet(set, static_cast<C&>(o), dynamic_cast<Ref*>(std::get<TObject*>(v)));
  };
  p.Default = static_cast<TObject*>(nullptr);
  return p;
}

// An event property whose field is a TEvent<Sig>.
template <class C, class Sig>
TPropInfo Event(std::string name, TEvent<Sig> C::*field) {
  TPropInfo p;
  p.Name = std::move(name);
  p.Kind = TPropKind::Event;
  p.Get = [field](TObject& o) -> TPropValue {
    const TEvent<Sig>& e = static_cast<C&>(o).*field;
    return TMethodRef{e.MethodName, e.Handler ? std::any(e.Handler) : std::any()};
  };
  p.Set = [field](TObject& o, const TPropValue& v) {
    const TMethodRef& m = std::get<TMethodRef>(v);
    TEvent<Sig>& e = static_cast<C&>(o).*field;
    e.MethodName = m.Name;
    e.Handler = m.Fn.has_value() ? std::any_cast<std::function<Sig>>(m.Fn) : std::function<Sig>();
  };
  p.Default = TMethodRef{};
  return p;
}

// A property accepted from the stream and dropped; never written.
inline TPropInfo Inert(std::string name) {
  TPropInfo p;
  p.Name = std::move(name);
  p.Kind = TPropKind::Inert;
  p.Get = [](TObject&) -> TPropValue { return std::monostate(); };
  p.Set = [](TObject&, const TPropValue&) {};
  p.Stored = [](TObject&) { return false; };
  return p;
}

// Takes back an inherited published property (see TPropInfo::Hidden).
inline TPropInfo Unpublished(std::string name) {
  TPropInfo p;
  p.Name = std::move(name);
  p.Kind = TPropKind::Inert;
  p.Hidden = true;
  return p;
}

// A published method that event properties may be bound to by name.
template <class C, class R, class... A>
TMethodInfo Method(std::string name, R (C::*method)(A...)) {
  return TMethodInfo{name, [name, method](TObject& self) {
                       C* target = static_cast<C*>(&self);
                       std::function<R(A...)> fn = [target, method](A... args) -> R {
                         return (target->*method)(std::forward<A>(args)...);
                       };
                       return TMethodRef{name, std::any(fn)};
                     }};
}

}  // namespace props

// Factory helper for component classes with a constructor taking the owner.
template <class T>
TClassInfo::Factory ComponentFactory() {
  return [](TComponent* owner) -> TComponent* { return new T(owner); };
}
