/*
 * Builds live components from a parsed object tree. ReadRoot names the root, sets its properties,
 * then creates the nested objects depth first, each owned by the root and given its properties
 * before its children. Values are set through the class information or, failing that, through the
 * object's DefineProperties with a reader over the parsed value. References to other components
 * wait in a list until the tree is read; they are then resolved, and Loaded is called on the
 * components in reading order. Two settable hooks, shared by all readers, supply the root's name
 * and a global lookup.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/classes/ClassRegistry.h"
#include "platform/classes/Collection.h"
#include "platform/classes/Component.h"
#include "platform/classes/ComponentStreaming.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Format.h"

namespace {

// Built on the first call, so a setter that runs during another file's static initialisation finds
// a working object. An empty function means no rule: the name in the text is used as it is.
std::function<std::string(TComponent&, const std::string&)>& RootNameRule() {
  static std::function<std::string(TComponent&, const std::string&)> rule;
  return rule;
}

std::function<TComponent*(std::string_view)>& GlobalFinder() {
  static std::function<TComponent*(std::string_view)> finder;
  return finder;
}

constexpr const char* kInvalidValue = "Invalid property value";

// A custom property's reader over one parsed value.
class TTextValueReader : public TReader {
 public:
  // The bottom frame stands for the whole value and is spent by one read; each frame above it is
  // an open list with the index of its next item. The frames point into the parsed value, which
  // must outlive the reader.
  explicit TTextValueReader(const TTextValue& v) { stack_.push_back({&v, 0, false}); }

  bool Consumed() const { return stack_.size() == 1 && stack_.back().done; }

  TValueKind NextValue() override {
    const TTextValue* v = Peek();
    if (!v) throw EReadError(kInvalidValue);
    return v->Kind;
  }
  void ReadListBegin() override {
    // Take moves the parent past the list before the list gets a frame of its own. In (5 (6 7)),
    // once 6 and 7 are read and the inner frame is popped, the outer index is already 2 and that
    // list is at its end too.
    const TTextValue& v = Take();
    if (v.Kind != TValueKind::List) throw EReadError(kInvalidValue);
    stack_.push_back({&v, 0, false});
  }
  bool EndOfList() override {
    Frame& f = stack_.back();
    return f.value->Kind == TValueKind::List && f.index >= f.value->Items.size();
  }
  void ReadListEnd() override {
    if (stack_.size() < 2 || !EndOfList()) throw EReadError(kInvalidValue);
    stack_.pop_back();
  }
  std::int32_t ReadInteger() override {
    std::int64_t v = ReadInt64();
    // 2147483648 fits ReadInt64 but is refused here rather than cut to 32 bits.
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
      throw EReadError(kInvalidValue);
    return static_cast<std::int32_t>(v);
  }
  std::int64_t ReadInt64() override {
    const TTextValue& v = Take();
    if (v.Kind != TValueKind::Integer) throw EReadError(kInvalidValue);
    return v.Int;
  }
  long double ReadFloat() override {
    const TTextValue& v = Take();
    // The lexer makes "10" an Integer, so a whole number must be taken here as well.
    if (v.Kind == TValueKind::Integer) return static_cast<long double>(v.Int);
    if (v.Kind != TValueKind::Float) throw EReadError(kInvalidValue);
    return v.Float;
  }
  std::string ReadString() override {
    const TTextValue& v = Take();
    if (v.Kind != TValueKind::String) throw EReadError(kInvalidValue);
    return v.Text;
  }
  std::string ReadIdent() override {
    const TTextValue& v = Take();
    // True, False and nil have kinds of their own but keep their spelling in Text, so they can
    // still be read as plain words.
    if (v.Kind != TValueKind::Ident && v.Kind != TValueKind::True && v.Kind != TValueKind::False &&
        v.Kind != TValueKind::Nil)
      throw EReadError(kInvalidValue);
    return v.Text;
  }
  bool ReadBoolean() override {
    const TTextValue& v = Take();
    if (v.Kind == TValueKind::True) return true;
    if (v.Kind == TValueKind::False) return false;
    throw EReadError(kInvalidValue);
  }
  std::vector<std::uint8_t> ReadBinary() override {
    const TTextValue& v = Take();
    if (v.Kind != TValueKind::Binary) throw EReadError(kInvalidValue);
    return v.Bytes;
  }

 private:
  struct Frame {
    const TTextValue* value;
    std::size_t index;
    bool done;
  };
  const TTextValue* Peek() {
    Frame& f = stack_.back();
    if (stack_.size() == 1) return f.done ? nullptr : f.value;
    return f.index < f.value->Items.size() ? &f.value->Items[f.index] : nullptr;
  }
  const TTextValue& Take() {
    const TTextValue* v = Peek();
    if (!v) throw EReadError(kInvalidValue);
    Frame& f = stack_.back();
    if (stack_.size() == 1)
      f.done = true;
    else
      ++f.index;
    return *v;
  }
  std::vector<Frame> stack_;
};

// Finds a custom property by name through an object's DefineProperties.
class TFindingFiler : public TFiler {
 public:
  explicit TFindingFiler(std::string_view name) : name_(name) {}
  void DefineProperty(const std::string& name, const std::function<void(TReader&)>& read,
                      const std::function<void(TWriter&)>&, bool) override {
    if (!found_ && SameText(name, name_)) found_ = read;
  }
  const std::function<void(TReader&)>& Found() const { return found_; }

 private:
  std::string name_;
  std::function<void(TReader&)> found_;
};

class TTextReader {
 public:
  explicit TTextReader(TComponent& root) : root_(root) {}

  void ReadRoot(const TTextObject& tree) {
    BeginLoading(root_);
    try {
      if (!tree.Name.empty()) {
        std::string name = RootNameRule() ? RootNameRule()(root_, tree.Name) : tree.Name;
        if (!SameText(name, root_.Name()) || name != root_.Name())
          Guard(tree.Line, tree.Name, [&] { root_.SetName(name); });
      }
      ReadProperties(root_, root_, tree.Properties);
      for (const TTextObject& child : tree.Children) ReadChild(child, root_);
    } catch (...) {
      ResolveFixups();
      FinishLoading();
      throw;
    }
    // References are set before any Loaded runs, so an override can use those that were found.
    ResolveFixups();
    FinishLoading();
  }

 private:
  // Instance and Prop are borrowed pointers, so the object must still exist when ResolveFixups
  // runs. Instance may be a sub-object or a collection item rather than a component.
  struct Fixup {
    TObject* Instance;
    const TPropInfo* Prop;
    std::string Name;
    int Line;
  };

  // Runs f and turns its errors into an EReadError that names the place. Guards nest, as for an
  // item inside a collection, so a message that already begins with "Error reading " passes
  // unchanged and the innermost label and line are the ones shown. Syntax and class errors carry
  // their line already.
  template <class F>
  void Guard(int line, const std::string& what, F&& f) {
    try {
      f();
    } catch (const EParserError&) {
      throw;
    } catch (const EClassNotFound&) {
      throw;
    } catch (const EReadError& e) {
      if (e.Message().rfind("Error reading ", 0) == 0) throw;
      throw EReadError(Format("Error reading %s on line %d: %s", what, line, e.Message()));
    } catch (const Exception& e) {
      throw EReadError(Format("Error reading %s on line %d: %s", what, line, e.Message()));
    }
  }

  void BeginLoading(TComponent& c) {
    c.SetStateFlag(TComponentStateFlag::Loading, true);
    c.SetStateFlag(TComponentStateFlag::Reading, true);
    loaded_.push_back(&c);
  }

  void FinishLoading() {
    // All Reading flags are cleared before the first Loaded, so that no override sees another
    // component of this read still marked as being read.
    for (TComponent* c : loaded_) c->SetStateFlag(TComponentStateFlag::Reading, false);
    std::vector<TComponent*> list;
    list.swap(loaded_);
    for (TComponent* c : list) c->Loaded();
  }

  // The object is created with the root as its owner, whatever its depth; nesting in the text only
  // decides the parent component.
  void ReadChild(const TTextObject& node, TComponent& parent) {
    const TClassInfo* cls = FindClass(node.ClassName);
    if (!cls || !cls->CanCreate())
      throw EClassNotFound(Format("Class %s not found on line %d", node.ClassName, node.Line));
    std::string label = node.Name.empty() ? node.ClassName : node.Name;
    TComponent* c = cls->Create(&root_);
    // Loading before it is named: a caption that follows the name must not take it.
    c->SetStateFlag(TComponentStateFlag::Loading, true);
    c->SetStateFlag(TComponentStateFlag::Reading, true);
    try {
      Guard(node.Line, label, [&] { c->SetName(node.Name); });
      c->SetParentComponent(&parent);
    } catch (...) {
      delete c;  // never finished: it was not put anywhere
      throw;
    }
    // Entered only after naming and placing succeeded, so that loaded_ holds no component deleted
    // above.
    loaded_.push_back(c);
    ReadProperties(*c, *c, node.Properties);
    for (const TTextObject& child : node.Children) ReadChild(child, *c);
  }

  void ReadProperties(TComponent& component, TObject& instance,
                      const std::vector<TTextProperty>& props) {
    std::string what = component.Name().empty() ? component.ClassName() : component.Name();
    ReadProperties(what, instance, props);
  }

  void ReadProperties(const std::string& owner, TObject& instance, const std::vector<TTextProperty>& props) {
    for (const TTextProperty& p : props) {
      std::string what = owner + "." + p.Path;
      Guard(p.Line, what, [&] { ReadProperty(instance, p, what); });
    }
  }

  // The collection is cleared, then every item block adds an item and sets its properties.
  void ReadCollection(TCollection& collection, const TTextValue& v, const std::string& what) {
    if (v.Kind != TValueKind::Collection) BadValue(v);
    // Batches the clearing and the additions into one OnChange. Both ways out below must end the
    // update, or the collection would report no change from then on.
    collection.BeginUpdate();
    try {
      collection.Clear();
      for (const std::vector<TTextProperty>& item : v.CollectionItems) {
        TCollectionItem& added = collection.Add();
        // With the label "Form1.Panels", the first item is labelled "Form1.Panels[0]" and a
        // property in it "Form1.Panels[0].Width".
        ReadProperties(Format("%s[%d]", what, added.Index()), added, item);
      }
    } catch (...) {
      collection.EndUpdate();
      throw;
    }
    collection.EndUpdate();
  }

  void ReadProperty(TObject& instance, const TTextProperty& p, const std::string& what) {
    // Walk the dotted path through persistent sub-objects.
    TObject* target = &instance;
    // "Font.Color" takes one round: target becomes the Font object and path becomes "Color". Only
    // the last part names the property to set.
    std::string_view path = p.Path;
    for (;;) {
      auto dot = path.find('.');
      if (dot == std::string_view::npos) break;
      std::string_view head = path.substr(0, dot);
      const TPropInfo* sub = target->ClassInfo().FindProperty(head);
      if (!sub || sub->Kind != TPropKind::Object)
        throw EReadError(Format("Property %s does not exist", std::string(head)));
      target = std::get<TObject*>(sub->Get(*target));
      if (!target) throw EReadError(Format("Property %s does not exist", std::string(head)));
      path.remove_prefix(dot + 1);
    }
    std::string name(path);
    if (const TPropInfo* prop = target->ClassInfo().FindProperty(name)) {
      if (prop->Kind == TPropKind::Collection) {
        auto* collection = dynamic_cast<TCollection*>(std::get<TObject*>(prop->Get(*target)));
        if (!collection) throw EReadError(Format("Property %s does not exist", name));
        ReadCollection(*collection, p.Value, what);
        return;
      }
      SetValue(*target, *prop, p.Value, p.Line);
      return;
    }
    if (auto* persistent = dynamic_cast<TPersistent*>(target)) {
      TFindingFiler filer(name);
      persistent->DefineProperties(filer);
      if (filer.Found()) {
        TTextValueReader reader(p.Value);
        filer.Found()(reader);
        if (!reader.Consumed()) throw EReadError(kInvalidValue);
        return;
      }
    }
    throw EReadError(Format("Property %s does not exist", name));
  }

  static std::string Shown(const TTextValue& v) {
    std::string s = FormatTextValue(v);
    return s.size() > 40 ? s.substr(0, 40) + "..." : s;
  }

  [[noreturn]] static void BadValue(const TTextValue& v) {
    throw EReadError(Format("%s %s", kInvalidValue, Shown(v)));
  }

  void SetValue(TObject& target, const TPropInfo& prop, const TTextValue& v, int line) {
    switch (prop.Kind) {
      case TPropKind::Integer: {
        std::int64_t n = 0;
        if (v.Kind == TValueKind::Integer) {
          n = v.Int;
        } else if (v.Kind == TValueKind::Ident && prop.IdentToInt) {
          auto m = prop.IdentToInt(v.Text);
          if (!m) BadValue(v);
          n = *m;
        } else {
          BadValue(v);
        }
        prop.Set(target, n);
        return;
      }
      case TPropKind::Float:
        if (v.Kind == TValueKind::Integer)
          prop.Set(target, static_cast<long double>(v.Int));
        else if (v.Kind == TValueKind::Float)
          prop.Set(target, v.Float);
        else
          BadValue(v);
        return;
      case TPropKind::String:
        if (v.Kind != TValueKind::String) BadValue(v);
        prop.Set(target, v.Text);
        return;
      case TPropKind::Boolean:
        if (v.Kind == TValueKind::True)
          prop.Set(target, true);
        else if (v.Kind == TValueKind::False)
          prop.Set(target, false);
        else
          BadValue(v);
        return;
      case TPropKind::Enum: {
        if (v.Kind != TValueKind::Ident || !prop.Enum) BadValue(v);
        auto e = prop.Enum->ValueOf(v.Text);
        if (!e) BadValue(v);
        prop.Set(target, *e);
        return;
      }
      case TPropKind::Set: {
        if (v.Kind != TValueKind::Set || !prop.Enum) BadValue(v);
        // Each element sets the bit of its ordinal: ordinals 0 and 2 give 1 + 4 = 5. An ordinal of
        // 64 or more has no bit in the mask and is refused.
        std::uint64_t bits = 0;
        for (const std::string& el : v.Elements) {
          auto e = prop.Enum->ValueOf(el);
          if (!e || *e >= 64) throw EReadError(Format("%s %s", kInvalidValue, el));
          bits |= std::uint64_t(1) << *e;
        }
        prop.Set(target, static_cast<std::int64_t>(bits));
        return;
      }
      case TPropKind::Component:
        if (v.Kind == TValueKind::Nil) {
          prop.Set(target, static_cast<TObject*>(nullptr));
        } else if (v.Kind == TValueKind::Ident) {
          // The component named may come later in the text, so only its name is noted here.
          fixups_.push_back({&target, &prop, v.Text, line});
        } else {
          BadValue(v);
        }
        return;
      case TPropKind::Event: {
        if (v.Kind == TValueKind::Nil) {
          prop.Set(target, TMethodRef{});
          return;
        }
        if (v.Kind != TValueKind::Ident) BadValue(v);
        // The search starts at the root and goes up through the owners. The first class that has
        // the method decides: if its signature does not fit, the search ends with an error.
        for (TComponent* c = &root_; c; c = c->Owner())
          if (const TMethodInfo* m = c->ClassInfo().FindMethod(v.Text)) {
            try {
              prop.Set(target, m->Bind(*c));
            } catch (const std::bad_any_cast&) {
              BadValue(v);  // a method of another signature
            }
            return;
          }
        BadValue(v);
      }
      case TPropKind::Inert:
        return;
      // A sub-object is not assigned as a whole, since its members are written with dotted paths,
      // and ReadProperty handles collections before coming here.
      case TPropKind::Object:
      case TPropKind::Collection:
        BadValue(v);
    }
  }

  // A plain name is tried at each scope from the root outward, first as the scope's own name and
  // then among its components, and last with the global finder. A dotted name picks its start by
  // the head and goes down one owned component per part: "Form1.Query1" finds Form1, then its
  // Query1. The result is null when a step finds nothing.
  TComponent* Resolve(const std::string& name) {
    std::string_view n = name;
    auto dot = n.find('.');
    if (dot == std::string_view::npos) {
      for (TComponent* scope = &root_; scope; scope = scope->Owner()) {
        if (SameText(scope->Name(), n)) return scope;
        if (TComponent* c = scope->FindComponent(n)) return c;
      }
      return GlobalFinder() ? GlobalFinder()(n) : nullptr;
    }
    std::string_view head = n.substr(0, dot);
    TComponent* base = nullptr;
    // The word Owner is tested first, so it means the root's owner even when the root itself has
    // that name.
    if (SameText(head, "Owner"))
      base = root_.Owner();
    else if (SameText(root_.Name(), head))
      base = &root_;
    else if (GlobalFinder())
      base = GlobalFinder()(head);
    n.remove_prefix(dot + 1);
    while (base && !n.empty()) {
      auto d = n.find('.');
      base = base->FindComponent(n.substr(0, d));
      n = d == std::string_view::npos ? std::string_view() : n.substr(d + 1);
    }
    return base;
  }

  void ResolveFixups() {
    std::vector<Fixup> list;
    list.swap(fixups_);
    for (const Fixup& f : list) {
      TComponent* c = Resolve(f.Name);
      if (!c) continue;  // a component this program does not have: left unset
      // A component that exists but has the wrong class is an error, unlike one that is missing.
      // Without a RefClass no class is checked.
      if (f.Prop->RefClass && !c->InheritsFrom(f.Prop->RefClass()))
        throw EReadError(Format("Error reading %s on line %d: %s %s", f.Prop->Name, f.Line,
                                kInvalidValue, f.Name));
      f.Prop->Set(*f.Instance, static_cast<TObject*>(c));
    }
  }

  TComponent& root_;
  std::vector<TComponent*> loaded_;
  std::vector<Fixup> fixups_;
};

}  // namespace

void ReadComponentTree(const TTextObject& tree, TComponent& root) { TTextReader(root).ReadRoot(tree); }

void ReadComponentText(std::string_view text, TComponent& root) {
  // The whole text is parsed before the root is touched, so a syntax error leaves the root
  // unchanged.
  TTextObject tree = ParseComponentText(text);
  ReadComponentTree(tree, root);
}

void SetRootNameRule(std::function<std::string(TComponent&, const std::string&)> rule) {
  RootNameRule() = std::move(rule);
}

void SetGlobalComponentFinder(std::function<TComponent*(std::string_view)> finder) {
  GlobalFinder() = std::move(finder);
}
