// Collections in component text: items are made anew from the item blocks, written back as
// the same blocks, and an error inside an item names the item and its line.
#include <gtest/gtest.h>

#include "platform/classes/Collection.h"
#include "platform/classes/Component.h"
#include "platform/classes/ComponentStreaming.h"

namespace {

// An item with two published properties, one with an explicit default and one without, so the
// tests can tell a value that was read from one that was left alone.
class TTestPanel : public TCollectionItem {
 public:
  using TCollectionItem::TCollectionItem;
  std::int64_t Width = 50;
  std::string Text;
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass() {
    // The 50 here has to match the member's initial value. The writer leaves out a Width equal to
    // this default, and a new item that reads no Width keeps its initial value, so if the two
    // differed a round trip would change the item.
    static const TClassInfo info(
        "TTestPanel", &TCollectionItem::StaticClass(), nullptr,
        {props::Integer<TTestPanel>("Width", &TTestPanel::Width, &TTestPanel::Width, 50),
         props::String<TTestPanel>("Text", &TTestPanel::Text, &TTestPanel::Text)});
    return info;
  }
};

class TTestBar : public TComponent {
 public:
  explicit TTestBar(TComponent* owner) : TComponent(owner) {
    // The handler captures this, so a bar has to stay where it was built.
    Panels.OnChange = [this] { ++Changes; };
  }
  TOwnedCollection<TTestPanel> Panels;
  int Changes = 0;
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass() {
    static const TClassInfo info("TTestBar", &TComponent::StaticClass(), ComponentFactory<TTestBar>(),
                                 {props::Collection<TTestBar>("Panels", [](TTestBar& b) { return &b.Panels; })});
    return info;
  }
};

// Serves both as input and as expected output, so it is laid out just as the writer does it: CRLF
// line ends, two spaces a level and the closing > right after the last end. The second item has no
// Width because it holds the default.
constexpr const char* kText =
    "object Bar: TTestBar\r\n"
    "  Panels = <\r\n"
    "    item\r\n"
    "      Width = 40\r\n"
    "      Text = '0%'\r\n"
    "    end\r\n"
    "    item\r\n"
    "      Text = 'Page'\r\n"
    "    end>\r\n"
    "end\r\n";

TEST(Collection, ItemsAreMadeFromTheBlocksAndWrittenBackAlike) {
  TTestBar bar(nullptr);
  bar.Panels.Add().Text = "made before";
  // Drops what Add may have counted, so that the check below sees the read alone.
  bar.Changes = 0;
  ReadComponentText(kText, bar);
  ASSERT_EQ(bar.Panels.Count(), 2);  // the item made before is gone
  EXPECT_EQ(bar.Panels[0].Width, 40);
  EXPECT_EQ(bar.Panels[0].Text, "0%");
  EXPECT_EQ(bar.Panels[1].Width, 50);
  EXPECT_EQ(bar.Panels[1].Text, "Page");
  EXPECT_EQ(bar.Panels[1].Index(), 1);
  EXPECT_EQ(bar.Changes, 1) << "one change for the whole read";
  EXPECT_EQ(WriteComponentText(bar), kText);

  TTestBar empty(nullptr);
  empty.SetName("Bar");
  EXPECT_EQ(WriteComponentText(empty), "object Bar: TTestBar\r\nend\r\n") << "an empty collection is not written";
}

TEST(Collection, AnErrorInsideAnItemNamesTheItemAndItsLine) {
  struct Row {
    const char* name;
    const char* text;
    const char* message;
  };
  // Item numbers in the messages count from 0 and lines from 1: Bogus stands in the second item,
  // hence Panels[1], on the sixth line.
  const Row rows[] = {
      {"unknown property", "object Bar: TTestBar\r\n  Panels = <\r\n    item\r\n    end\r\n    item\r\n      Bogus = 1\r\n    end>\r\nend\r\n",
       "Error reading Bar.Panels[1].Bogus on line 6: Property Bogus does not exist"},
      {"not an item list", "object Bar: TTestBar\r\n  Panels = 3\r\nend\r\n",
       "Error reading Bar.Panels on line 2: Invalid property value 3"},
  };
  for (const Row& r : rows) {
    TTestBar bar(nullptr);
    try {
      ReadComponentText(r.text, bar);
      // Records a failure without leaving the test, so the remaining rows still run.
      ADD_FAILURE() << r.name << ": no error";
    } catch (const EReadError& e) {
      EXPECT_EQ(e.Message(), r.message) << r.name;
    }
  }
}

TEST(Collection, IndexesOutsideTheItemsRaise) {
  TTestBar bar(nullptr);
  bar.Panels.Add();
  // With one item, 1 is the first index past the end.
  EXPECT_THROW(bar.Panels.Item(1), EListError);
  EXPECT_THROW(bar.Panels.Delete(-1), EListError);
  bar.Panels.Delete(0);
  EXPECT_EQ(bar.Panels.Count(), 0);
}

}  // namespace
