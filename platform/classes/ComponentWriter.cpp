/*
 * Turns a live component and the components nested in it into a tree of text objects, and that
 * tree into component text. The tree writer visits a component, reads its published properties
 * through the class tables, lets the object add its custom properties, then descends into its
 * children. Sub-objects are flattened into dotted paths in the same property list, while
 * collection items each get a list of their own. The root stays fixed during the whole walk,
 * because both the choice of children and the spelling of references depend on it.
 */
#include "platform/classes/ClassInfo.h"
#include "platform/classes/Collection.h"
#include "platform/classes/Component.h"
#include "platform/classes/ComponentStreaming.h"
#include "platform/rtl/CodePage.h"

namespace {

// Collects a custom property's values into one parsed value.
class TTextValueWriter : public TWriter {
 public:
  // A single top-level value is returned bare, so one written list stays one list and is not
  // wrapped again. Two loose integers, say 3 and 4, come back as a list of two, and a callback
  // that wrote nothing gives an empty list.
  TTextValue Result() {
    if (root_.size() == 1) return root_.front();
    TTextValue v;  // several top-level values: keep them as a list
    v.Kind = TValueKind::List;
    v.Items = root_;
    return v;
  }
  void WriteListBegin() override {
    TTextValue v;
    v.Kind = TValueKind::List;
    stack_.push_back(std::move(v));
  }
  // The finished list is popped before it is put, so that it lands in the enclosing list, or at
  // top level, and not inside itself. Needs a matching WriteListBegin, since the stack must not be
  // empty here.
  void WriteListEnd() override {
    TTextValue v = std::move(stack_.back());
    stack_.pop_back();
    Put(std::move(v));
  }
  void WriteInteger(std::int64_t n) override {
    TTextValue v;
    v.Kind = TValueKind::Integer;
    v.Int = n;
    Put(std::move(v));
  }
  void WriteFloat(long double f) override {
    TTextValue v;
    v.Kind = TValueKind::Float;
    v.Float = f;
    Put(std::move(v));
  }
  void WriteString(const std::string& s) override {
    TTextValue v;
    v.Kind = TValueKind::String;
    v.Text = s;
    Put(std::move(v));
  }
  void WriteIdent(const std::string& s) override {
    TTextValue v;
    v.Kind = TValueKind::Ident;
    v.Text = s;
    Put(std::move(v));
  }
  void WriteBoolean(bool b) override {
    TTextValue v;
    v.Kind = b ? TValueKind::True : TValueKind::False;
    v.Text = b ? "True" : "False";
    Put(std::move(v));
  }
  void WriteBinary(const std::vector<std::uint8_t>& bytes) override {
    TTextValue v;
    v.Kind = TValueKind::Binary;
    v.Bytes = bytes;
    Put(std::move(v));
  }

 private:
  void Put(TTextValue v) {
    if (stack_.empty())
      root_.push_back(std::move(v));
    else
      stack_.back().Items.push_back(std::move(v));
  }
  // Lists begun but not yet ended, innermost last; values go into the last one.
  std::vector<TTextValue> stack_;
  std::vector<TTextValue> root_;
};

// Runs an object's custom write callbacks and appends each result to the property list that
// already holds its published properties.
class TCollectingFiler : public TFiler {
 public:
  TCollectingFiler(std::string prefix, std::vector<TTextProperty>& out)
      : prefix_(std::move(prefix)), out_(out) {}
  void DefineProperty(const std::string& name, const std::function<void(TReader&)>&,
                      const std::function<void(TWriter&)>& write, bool hasData) override {
    // A property without data leaves no trace in the text, and its write callback is not run.
    if (!hasData || !write) return;
    TTextValueWriter w;
    write(w);
    out_.push_back({prefix_ + name, w.Result(), 0});
  }

 private:
  std::string prefix_;
  std::vector<TTextProperty>& out_;
};

class TTreeWriter {
 public:
  explicit TTreeWriter(TComponent& root) : root_(root) {}

  TTextObject Write(TComponent& c) {
    TTextObject obj;
    obj.Name = c.Name();
    obj.ClassName = c.ClassName();
    WriteProperties(c, "", obj.Properties);
    c.GetChildren([&](TComponent* child) { obj.Children.push_back(Write(*child)); }, &root_);
    return obj;
  }

 private:
  // Names a component as seen from the root: plain for the root itself and what it owns, qualified
  // by the owner for others, as in "Form1.Query1". Without a named owner the plain name has to do.
  std::string ReferenceName(TComponent* c) {
    if (c == &root_) return c->Name();
    if (c->Owner() == &root_) return c->Name();
    if (c->Owner() && !c->Owner()->Name().empty()) return c->Owner()->Name() + "." + c->Name();
    return c->Name();
  }

  void WriteProperties(TObject& obj, const std::string& prefix, std::vector<TTextProperty>& out) {
    for (const TPropInfo* p : obj.ClassInfo().AllProperties()) {
      // Asked before Get, so the getter of an unstored property is not run.
      if (p->Stored && !p->Stored(obj)) continue;
      TPropValue value = p->Get(obj);
      if (p->Kind == TPropKind::Object) {
        // The sub-object's properties join the same list under a longer prefix: Name inside Font
        // becomes "Font.Name".
        if (TObject* sub = std::get<TObject*>(value)) WriteProperties(*sub, prefix + p->Name + ".", out);
        continue;
      }
      if (p->Kind == TPropKind::Collection) {
        auto* collection = dynamic_cast<TCollection*>(std::get<TObject*>(value));
        if (!collection || collection->Count() == 0) continue;
        TTextValue v;
        v.Kind = TValueKind::Collection;
        for (int i = 0; i < collection->Count(); ++i) {
          v.CollectionItems.emplace_back();
          // The prefix starts empty again because paths within an item are relative to that item.
          WriteProperties(collection->Item(i), "", v.CollectionItems.back());
        }
        out.push_back({prefix + p->Name, std::move(v), 0});
        continue;
      }
      if (p->Kind == TPropKind::Event) {
        const TMethodRef& m = std::get<TMethodRef>(value);
        // Events are written by method name, so a handler bound without a name is left out.
        if (m.Name.empty()) continue;
        TTextValue v;
        v.Kind = TValueKind::Ident;
        v.Text = m.Name;
        out.push_back({prefix + p->Name, v, 0});
        continue;
      }
      // A property that has no default gets past this test whatever its value, even zero or an
      // empty string.
      if (p->Default && *p->Default == value) continue;
      TTextValue v;
      switch (p->Kind) {
        case TPropKind::Integer: {
          std::int64_t n = std::get<std::int64_t>(value);
          // Falls back to the plain number when the property has no identifier table or the table
          // has no name for this value.
          std::optional<std::string> ident = p->IntToIdent ? p->IntToIdent(n) : std::nullopt;
          if (ident) {
            v.Kind = TValueKind::Ident;
            v.Text = *ident;
          } else {
            v.Kind = TValueKind::Integer;
            v.Int = n;
          }
          break;
        }
        case TPropKind::Float:
          v.Kind = TValueKind::Float;
          v.Float = std::get<long double>(value);
          break;
        case TPropKind::String:
          v.Kind = TValueKind::String;
          v.Text = std::get<std::string>(value);
          break;
        case TPropKind::Boolean:
          v.Kind = std::get<bool>(value) ? TValueKind::True : TValueKind::False;
          break;
        case TPropKind::Enum:
          v.Kind = TValueKind::Ident;
          v.Text = p->Enum->NameOf(std::get<std::int64_t>(value));
          break;
        case TPropKind::Set: {
          v.Kind = TValueKind::Set;
          auto bits = static_cast<std::uint64_t>(std::get<std::int64_t>(value));
          // Bit i stands for name i: bits 5 (binary 101) give the first and third names. The limit
          // of 64 keeps the shift within the width of the integer.
          for (std::size_t i = 0; i < p->Enum->Names.size() && i < 64; ++i)
            if (bits & (std::uint64_t(1) << i)) v.Elements.push_back(p->Enum->Names[i]);
          break;
        }
        case TPropKind::Component: {
          auto* c = dynamic_cast<TComponent*>(std::get<TObject*>(value));
          // A component without a name cannot be named in the text: written as nothing,
          // not as an empty reference that no reader takes.
          if (!c || c->Name().empty()) continue;
          v.Kind = TValueKind::Ident;
          v.Text = ReferenceName(c);
          break;
        }
        default: continue;
      }
      out.push_back({prefix + p->Name, std::move(v), 0});
    }
    // Custom properties come after the published ones. Sub-objects and collection items pass
    // through here too, so theirs are collected under their own prefix.
    if (auto* persistent = dynamic_cast<TPersistent*>(&obj)) {
      TCollectingFiler filer(prefix, out);
      persistent->DefineProperties(filer);
    }
  }

  TComponent& root_;
};

}  // namespace

TTextObject ComponentToTree(TComponent& root) { return TTreeWriter(root).Write(root); }

std::string WriteComponentText(TComponent& root) { return WriteComponentTextTree(ComponentToTree(root)); }
