// Run by tests/platform/data/postgres_odbc_test.sh against a private PostgreSQL server that
// holds the demo database's dept table: VX_PG_CONNECTION is an ADO connection string for
// MSDASQL whose password is VX_PG_MARKER. The main window on it runs the filter-clause
// table, and the marker shows in nothing the window shows or stores, connected or not.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/classes/ComponentStreaming.h"
#include "platform/data/AdoQuery.h"
#include "platform/rtl/CodePage.h"
#include "tests/host/FilterCases.h"

namespace {

// getenv returns null for an unset variable, and a std::string must not be built from null. Unset
// and empty therefore look the same to the callers.
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// Gathers the boxes, the form's streamed text and the text of each control, walking the tree of
// owned components with a stack instead of recursion.
void ExpectNoMarker(TForm1& form, const std::vector<std::string>& boxes) {
  const std::string marker = Env("VX_PG_MARKER");
  std::vector<std::string> texts = boxes;
  texts.push_back(WriteComponentText(form));
  std::vector<const TComponent*> pending{&form};
  while (!pending.empty()) {
    const TComponent* c = pending.back();
    pending.pop_back();
    if (auto* control = dynamic_cast<const TControl*>(c)) texts.push_back(control->Text());
    for (const TComponent* child : c->Components()) pending.push_back(child);
  }
  for (const std::string& t : texts) EXPECT_EQ(t.find(marker), std::string::npos) << t;
}

class PostgresFilter : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no test tries to connect without
  // a connection string.
  void SetUp() override { ASSERT_FALSE(Env("VX_PG_CONNECTION").empty()) << "run by postgres_odbc_test.sh"; }
  TMainWindowFixture fixture;
};

// The DISABLED_ prefix keeps this out of an ordinary run; it needs
// --gtest_also_run_disabled_tests. The code page is set before the window opens and outlives its
// closing, and the boxes are cleared because both passes share one fixture.
TEST_F(PostgresFilter, DISABLED_TheFilterTableUnderUtf8AndBig5) {
  for (const char* codePage : {"UTF-8", "BIG5"}) {
    SCOPED_TRACE(codePage);
    TCodePageScope scope(codePage);
    fixture.Boxes.clear();
    TForm1& form = fixture.Open(Env("VX_PG_CONNECTION"));
    ASSERT_TRUE(fixture.Boxes.empty()) << fixture.Boxes.front();
    ASSERT_TRUE(form.ADOConnection1()->Connected());
    CheckFilterCases(fixture, true);
    ExpectNoMarker(form, fixture.Boxes);
    fixture.Close();
  }
}

TEST_F(PostgresFilter, DISABLED_FailedConnectsShowNoPassword) {
  const std::string good = Env("VX_PG_CONNECTION");
  const std::string marker = Env("VX_PG_MARKER");
  // Changes the first match. The text must occur in the connection string, since replace throws
  // out_of_range when find returns npos.
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string s = good;
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  // The wrong password is the marker with an x added, so it still contains the marker and a leak
  // of it would be found.
  const std::pair<const char*, std::string> cases[] = {
      {"a wrong password", replaced(marker, marker + "x")},
      {"a database that does not exist", replaced("Initial Catalog=vxtest", "Initial Catalog=nosuch")},
  };
  for (const auto& [name, connection] : cases) {
    SCOPED_TRACE(name);
    fixture.Boxes.clear();
    TForm1& form = fixture.Open(connection);
    ASSERT_EQ(fixture.Boxes.size(), 1u);
    EXPECT_FALSE(form.ADOConnection1()->Connected());
    // Opening already gave one box for the failed connect, and this press adds two more.
    fixture.PressPreview();
    EXPECT_EQ(fixture.Boxes.size(), 3u) << "the query fails too, and says so";
    ExpectNoMarker(form, fixture.Boxes);
    for (const std::string& box : fixture.Boxes) EXPECT_EQ(box.find("Marker"), std::string::npos) << box;
  }
}

}  // namespace
