/*
 * Reads components from their text form, writes them back and checks the errors on the way. A root
 * object is supplied by the test, and the reader creates the nested objects by class name, so the
 * shape class has to be registered first. The root owns the shapes at whatever depth they stand,
 * while Parent records the nesting; GetChildren turns that back into nested blocks when writing.
 * Both classes log their names when loaded, in a list that the fixture clears before each test.
 */
#include <gtest/gtest.h>

#include <clocale>

#include "platform/classes/ClassRegistry.h"
#include "platform/classes/Component.h"
#include "platform/classes/ComponentStreaming.h"
#include "platform/classes/StringList.h"
#include "platform/rtl/CodePage.h"

namespace {

enum class TKind { kNone, kBox, kCircle };
enum class TStyle { stBold, stItalic, stUnderline };
// A name stands for the enum value at the same position, so these lists have to keep the order of
// the enums above.
const TEnumInfo KindNames{{"kNone", "kBox", "kCircle"}};
const TEnumInfo StyleNames{{"stBold", "stItalic", "stUnderline"}};

// A nested object without a name or owner of its own: its properties appear in the text under a
// dotted path such as Font.Name.
class TTestFont : public TPersistent {
 public:
  std::string Name = "Arial";
  std::int64_t Height = -13;
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass() {
    static const TClassInfo info("TTestFont", &TPersistent::StaticClass(), nullptr,
                                 {props::String<TTestFont>("Name", &TTestFont::Name, &TTestFont::Name, std::nullopt),
                                  props::Integer<TTestFont>("Height", &TTestFont::Height, &TTestFont::Height, std::nullopt)});
    return info;
  }
};

// Shared by the tests of one process, and filled by the Loaded methods of the shape and the root.
std::vector<std::string>& LoadOrder() {
  static std::vector<std::string> order;
  return order;
}

// Carries one property of each kind the text format is tested with, plus Values, which goes
// through DefineProperties instead of the property table.
class TTestShape : public TComponent {
 public:
  using TComponent::TComponent;
  std::string Caption;
  std::int64_t Count = 0;
  long double Ratio = 0;
  bool Visible = true;
  TKind Kind = TKind::kNone;
  TSet<TStyle> Styles;
  TTestFont Font;
  TTestShape* Link = nullptr;
  TNotifyEvent OnFire;
  TStringList Lines;
  std::vector<long double> Values{0, 0};
  // Where the shape is placed, which is not who owns it: Inner1 has Box1 as Parent but belongs to
  // the root.
  TComponent* Parent = nullptr;

  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass() {
    static const TClassInfo info(
        "TTestShape", &TComponent::StaticClass(), ComponentFactory<TTestShape>(),
        {props::String<TTestShape>("Caption", &TTestShape::Caption, &TTestShape::Caption),
         props::Integer<TTestShape>("Count", &TTestShape::Count, &TTestShape::Count),
         props::Float<TTestShape>("Ratio", &TTestShape::Ratio, &TTestShape::Ratio),
         props::Boolean<TTestShape>("Visible", &TTestShape::Visible, &TTestShape::Visible, true),
         props::Enum<TTestShape, TKind>("Kind", KindNames, &TTestShape::Kind, &TTestShape::Kind, TKind::kNone),
         props::Set<TTestShape, TStyle>("Styles", StyleNames, &TTestShape::Styles, &TTestShape::Styles, TSet<TStyle>{}),
         props::Object<TTestShape>("Font", [](TTestShape& s) { return &s.Font; }),
         props::Object<TTestShape>("Lines", [](TTestShape& s) { return &s.Lines; }),
         props::Component<TTestShape, TTestShape>("Link", &TTestShape::Link, &TTestShape::Link),
         props::Event<TTestShape>("OnFire", &TTestShape::OnFire)});
    return info;
  }
  // Reads and writes Values by hand as a parenthesised list. The two functions have to agree on
  // the format, or written text would not read back.
  void DefineProperties(TFiler& filer) override {
    filer.DefineProperty(
        "Values",
        [this](TReader& r) {
          std::vector<long double> v;
          r.ReadListBegin();
          // Exactly two numbers are taken. With (1) the second ReadFloat meets the end of the
          // list, and with (1, 2, 3) ReadListEnd meets the 3; both end in an invalid property
          // value error.
          for (std::size_t i = 0; i < 2; ++i) v.push_back(r.ReadFloat());
          r.ReadListEnd();
          // Assigned after the list has ended, so a failed read leaves the old values in place.
          Values = v;
        },
        [this](TWriter& w) {
          w.WriteListBegin();
          for (long double v : Values) w.WriteFloat(v);
          w.WriteListEnd();
        },
        true);
  }
  bool HasParent() const override { return true; }
  TComponent* GetParentComponent() const override { return Parent; }
  void SetParentComponent(TComponent* p) override { Parent = p; }
  // Searches the root's components rather than its own, because the root owns the nested shapes
  // too. For Box1 the filter on Parent passes Inner1 and skips Circle1.
  void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) override {
    for (TComponent* c : root->Components())
      if (auto* s = dynamic_cast<TTestShape*>(c); s && s->Parent == this) proc(c);
  }
  // The name is already set from the text at this point, so it can serve as the log entry.
  void Loaded() override {
    TComponent::Loaded();
    LoadOrder().push_back(Name());
  }
};

// The root publishes HandleFire as a method, which lets an event in the text refer to it by name.
class TTestRoot : public TComponent {
 public:
  using TComponent::TComponent;
  int Fired = 0;
  void HandleFire(TObject*) { ++Fired; }
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass() {
    static const TClassInfo info("TTestRoot", &TComponent::StaticClass(), ComponentFactory<TTestRoot>(),
                                 {}, {props::Method<TTestRoot>("HandleFire", &TTestRoot::HandleFire)});
    return info;
  }
  // Reports just the shapes placed directly on the root; deeper ones come from their parent's
  // GetChildren, so that none is written twice.
  void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) override {
    for (TComponent* c : Components())
      if (auto* s = dynamic_cast<TTestShape*>(c); s && s->Parent == this) proc(c);
  }
  void Loaded() override {
    TComponent::Loaded();
    LoadOrder().push_back(Name());
  }
};

class ComponentText : public ::testing::Test {
 protected:
  void SetUp() override {
    // Runs before each test, which is fine because registering the same class again changes
    // nothing. The root's class is not needed here, since the test hands over the object itself.
    RegisterClass(TTestShape::StaticClass());
    LoadOrder().clear();
    root.SetName("Root1");
  }
  TTestShape* Shape(const char* name) { return dynamic_cast<TTestShape*>(root.FindComponent(name)); }
  // Reads into the fixture's root and turns the outcome into a string, so a caller can do some
  // cleaning up before it checks the result.
  std::string ErrorOf(const std::string& text) {
    try {
      ReadComponentText(text, root);
    } catch (const Exception& e) {
      return e.Message();
    }
    return "no error";
  }
  TTestRoot root{nullptr};
};

// Differs on purpose from what the writer produces: names in other letter case (KBOX, STUNDERLINE,
// handlefire), a string in two pieces joined by +, and a Link to Circle1, which comes later in the
// text.
const char* const kSample =
    "object Root7: TTestRoot\r\n"
    "  object Box1: TTestShape\r\n"
    "    Caption = 'It''s '#25976#37327' ok'#13#10\r\n"
    "    Count = -19\r\n"
    "    Ratio = 1.5E+002\r\n"
    "    Visible = False\r\n"
    "    Kind = KBOX\r\n"
    "    Styles = [stBold, STUNDERLINE]\r\n"
    "    Font.Name = 'Courier New'\r\n"
    "    Lines.Strings = (\r\n"
    "      'select *'\r\n"
    "      'from dept')\r\n"
    "    Link = Circle1\r\n"
    "    OnFire = handlefire\r\n"
    "    Values = (44.9791666666667, 42)\r\n"
    "    object Inner1: TTestShape\r\n"
    "      Caption = 'long ' +\r\n"
    "        'text'\r\n"
    "    end\r\n"
    "  end\r\n"
    "  object Circle1: TTestShape\r\n"
    "    Kind = kCircle\r\n"
    "  end\r\n"
    "end\r\n";

TEST_F(ComponentText, ReadsPropertiesChildrenReferencesAndEvents) {
  ReadComponentText(kSample, root);
  EXPECT_EQ(root.Name(), "Root7");  // the text's root name renames the root
  TTestShape* box = Shape("Box1");
  TTestShape* circle = Shape("Circle1");
  TTestShape* inner = Shape("Inner1");
  ASSERT_TRUE(box && circle && inner);
  EXPECT_EQ(root.Components()[0], box);  // owned by the root in text order
  EXPECT_EQ(root.Components()[1], inner);
  EXPECT_EQ(box->Parent, &root);
  EXPECT_EQ(inner->Parent, box);  // placed on the enclosing component
  // Codes such as 25976 are characters and are converted to the system encoding, while #13#10
  // gives the plain bytes CR and LF. The doubled quote stands for one.
  EXPECT_EQ(box->Caption, "It's " + CodePointToSystem(25976) + CodePointToSystem(37327) + " ok\r\n");
  EXPECT_EQ(box->Count, -19);
  // 1.5E+002 is 1.5 times 100.
  EXPECT_EQ(box->Ratio, 150.0L);
  EXPECT_FALSE(box->Visible);
  EXPECT_EQ(box->Kind, TKind::kBox);
  EXPECT_EQ(box->Styles, (TSet<TStyle>{TStyle::stBold, TStyle::stUnderline}));
  EXPECT_EQ(box->Font.Name, "Courier New");
  EXPECT_EQ(box->Font.Height, -13);  // not written: kept
  EXPECT_EQ(box->Lines.Text(), "select *\r\nfrom dept\r\n");
  EXPECT_EQ(box->Link, circle);  // a reference to a component read later
  EXPECT_EQ(box->Values, (std::vector<long double>{44.9791666666667L, 42.0L}));
  EXPECT_EQ(inner->Caption, "long text");
  ASSERT_TRUE(box->OnFire);
  // Calling the event proves that it is bound to this root and not merely set.
  box->OnFire(box);
  EXPECT_EQ(root.Fired, 1);
  // Loaded runs from the outside in and in text order: Inner1 comes after its parent Box1 and
  // before Circle1.
  EXPECT_EQ(LoadOrder(), (std::vector<std::string>{"Root7", "Box1", "Inner1", "Circle1"}));
  EXPECT_FALSE(box->IsLoading());
}

TEST_F(ComponentText, ByteCodesBelow256AreBytes) {
  // 65 is the letter A and 9 a tab. The text also shows that bare LF line ends are accepted.
  ReadComponentText("object Root1: TTestRoot\n object A: TTestShape\n Caption = #65#9'x'\n end\nend", root);
  EXPECT_EQ(Shape("A")->Caption, "A\tx");
}

TEST_F(ComponentText, NumbersIgnoreTheLocaleDecimalSeparator) {
  // Copied into a string at once, because a later setlocale call may overwrite the buffer it
  // returns.
  std::string saved = std::setlocale(LC_ALL, nullptr);
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 locale not installed";
  // German uses a comma as decimal separator, so a parser that followed the locale would stop at
  // the dot in 2.25. ErrorOf catches the exception, which lets the locale be restored before
  // anything is checked.
  std::string err = ErrorOf("object Root1: TTestRoot\n object A: TTestShape\n Ratio = 2.25\n Values = (0.5, 1)\n end\nend");
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_EQ(err, "no error");
  EXPECT_EQ(Shape("A")->Ratio, 2.25L);
  EXPECT_EQ(Shape("A")->Values[0], 0.5L);
}

// Kept lists the components that should still be there after the error. A syntax error leaves
// none, even when object A opened before the bad line; the other errors leave A, which was made
// before or around the faulty entry.
TEST_F(ComponentText, ErrorsNameTheLineAndTheWordAndKeepWhatWasMade) {
  struct Case {
    const char* Name;
    std::string Text;
    std::vector<std::string> MessageParts;
    std::vector<std::string> Kept;
  } cases[] = {
      {"unknown class", "object R: TTestRoot\n object A: TTestShape\n end\n object B: TNoSuchClass\n end\nend",
       {"TNoSuchClass", "line 4"}, {"A"}},
      {"unknown property", "object R: TTestRoot\n object A: TTestShape\n Colour = 5\n end\nend",
       {"Colour", "line 3", "does not exist"}, {"A"}},
      {"duplicate name", "object R: TTestRoot\n object A: TTestShape\n end\n object a: TTestShape\n end\nend",
       {"A component named a already exists", "line 4"}, {"A"}},
      {"bad enum value", "object R: TTestRoot\n object A: TTestShape\n Kind = kSquare\n end\nend",
       {"Invalid property value", "kSquare", "line 3"}, {"A"}},
      {"string for a number", "object R: TTestRoot\n object A: TTestShape\n Count = 'x'\n end\nend",
       {"Invalid property value", "A.Count", "line 3"}, {"A"}},
      {"too few values", "object R: TTestRoot\n object A: TTestShape\n Values = (1)\n end\nend",
       {"Invalid property value", "A.Values"}, {"A"}},
      {"too many values", "object R: TTestRoot\n object A: TTestShape\n Values = (1, 2, 3)\n end\nend",
       {"Invalid property value", "A.Values"}, {"A"}},
      {"syntax error", "object R: TTestRoot\n object A: TTestShape\n Count 5\n end\nend",
       {"Syntax error on line 3", "'5'"}, {}},
      {"missing end", "object R: TTestRoot\n object A: TTestShape\n", {"Syntax error", "end of text"}, {}},
      {"unknown method", "object R: TTestRoot\n object A: TTestShape\n OnFire = Nowhere\n end\nend",
       {"Invalid property value", "Nowhere"}, {"A"}},
  };
  for (const auto& c : cases) {
    // A new root for each case, so that neither names nor components carry over from the one
    // before.
    TTestRoot fresh(nullptr);
    std::string message;
    try {
      ReadComponentText(c.Text, fresh);
      message = "no error";
    } catch (const Exception& e) {
      message = e.Message();
    }
    // Looks for fragments and not the whole message, so the wording between them is free.
    for (const std::string& part : c.MessageParts)
      EXPECT_NE(message.find(part), std::string::npos) << c.Name << ": " << message;
    std::vector<std::string> kept;
    for (TComponent* comp : fresh.Components()) kept.push_back(comp->Name());
    // In the duplicate name case this also shows that the second component does not stay behind in
    // the owner's list.
    EXPECT_EQ(kept, c.Kept) << c.Name;
  }
}

TEST_F(ComponentText, WrittenTextReadsBackToTheSameText) {
  ReadComponentText(kSample, root);
  std::string first = WriteComponentText(root);
  TTestRoot copy(nullptr);
  ReadComponentText(first, copy);
  // Compared with the first written text and not with the sample, because writing settles spelling
  // and layout: handlefire, for one, comes out as HandleFire.
  EXPECT_EQ(WriteComponentText(copy), first);
  EXPECT_NE(first.find("Caption = 'It''s '#25976#37327' ok'#13#10"), std::string::npos) << first;
  EXPECT_NE(first.find("Link = Circle1"), std::string::npos);
  EXPECT_NE(first.find("OnFire = HandleFire"), std::string::npos);
  EXPECT_EQ(first.find("Visible = True"), std::string::npos);  // defaults are not written
}

}  // namespace
