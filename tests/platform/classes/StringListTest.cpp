/*
 * Checks a string list through text loaded, searched and read as name=value lines; each test
 * builds its own list, so none depends on another.
 */
#include <gtest/gtest.h>

#include "platform/classes/StringList.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"

namespace {

TEST(StringList, LoadsWithTheLineRulesAndFindsFirstMatchIgnoringCase) {
  TStringList list;
  // CR, LF and CRLF each end one line, so this gives three lines, with no empty fourth after the
  // closing CRLF.
  TStringStream s("Panel1\rLUMBREL1\npanel1\r\n");
  list.LoadFromStream(s);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.IndexOf("PANEL1"), 0);
  EXPECT_EQ(list.IndexOf("lumbrel1"), 1);
  EXPECT_EQ(list.IndexOf("missing"), -1);
  EXPECT_EQ(list.Text(), "Panel1\r\nLUMBREL1\r\npanel1\r\n");
}

TEST(StringList, IndexErrorsCarryTheIndex) {
  TStringList list;
  list.Add("a");
  try {
    list.Strings(3);
    FAIL();
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), "List index out of bounds (3)");
  }
  EXPECT_THROW(list.Delete(-1), EListError);
  EXPECT_NO_THROW(list.Insert(1, "b"));  // inserting at the end is allowed
  // The list holds two items by now, so 3 lies past its end.
  EXPECT_THROW(list.Insert(3, "c"), EListError);
}

TEST(StringList, NameValuePairs) {
  TStringList list;
  list.SetText("Provider=SQLOLEDB.1\r\nUser ID=sa\r\nplain");
  EXPECT_EQ(list.Values("user id"), "sa");
  EXPECT_EQ(list.Values("plain"), "");
  EXPECT_EQ(list.Names(0), "Provider");
}

}  // namespace
