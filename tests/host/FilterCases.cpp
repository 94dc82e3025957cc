/*
 * Holds a table of filter edits with the SQL clause and department rows each should give, and a
 * routine that runs it through the main window. For each case the routine replaces the edits,
 * presses preview, waits for the report's run to end, then compares the message box and the
 * query's rows. The cases share one window and one database, so a case also shows that those
 * before it left both usable.
 */
#include "tests/host/FilterCases.h"

#include <gtest/gtest.h>

#include "platform/data/AdoQuery.h"
#include "platform/rtl/CodePage.h"

namespace {

using O = TOperationN;
using Rows = std::vector<std::string>;

// Both ends are included. The numbers used have three digits, so their order here is also the text
// order in which QueriedDepartments sorts its rows.
Rows Departments(int from, int to, std::initializer_list<int> without = {}) {
  Rows rows;
  for (int n = from; n <= to; ++n)
    if (std::find(without.begin(), without.end(), n) == without.end()) rows.push_back(std::to_string(n));
  return rows;
}

// 101 to 180; 126 has no name.
const Rows kEvery = Departments(101, 180);
// A null name matches no LIKE, not even '%', so the case of empty likes loses 126 and returns 79
// of the 80 rows.
const Rows kNamed = Departments(101, 180, {126});

}  // namespace

const std::vector<TFilterCase>& FilterCases() {
  // Conditions follow one another without a blank, as in '%12%'and DEPT_NAM. In the staff case, 10
  // < 9 is false for numbers but true for text, so a text comparison would add the departments
  // with ten. For "small letters", Rows{} is a present but empty PostgreSQL list: SQLite finds
  // 113, PostgreSQL nothing. std::nullopt means both give the same rows. The last case repeats the
  // unfiltered query to show that neither the typed drop statement nor the failed query changed
  // the table.
  static const std::vector<TFilterCase> cases = {
      {"no edits", {}, "", kEvery},
      {"two likes, 12 and it's",
       {{"DEPT_NO", O::ONLikeMid, "12"}, {"DEPT_NAM", O::ONLikeMid, "it's"}},
       "and DEPT_NO like '%12%'and DEPT_NAM like '%it''s%'",
       {}},
      {"like 12 alone",
       {{"DEPT_NO", O::ONLikeMid, "12"}},
       "and DEPT_NO like '%12%'",
       {"112", "120", "121", "122", "123", "124", "125", "126", "127", "128", "129"}},
      {"equal", {{"DEPT_NO", O::OnEqual, "104"}}, "and DEPT_NO = '104'", {"104"}},
      {"larger", {{"DEPT_NO", O::ONLarge, "178"}}, "and DEPT_NO > '178'", {"179", "180"}},
      {"larger or equal", {{"DEPT_NO", O::ONLargeEqual, "179"}}, "and DEPT_NO >= '179'", {"179", "180"}},
      {"smaller", {{"DEPT_NO", O::ONSmall, "102"}}, "and DEPT_NO < '102'", {"101"}},
      {"smaller or equal", {{"DEPT_NO", O::ONSmallEqual, "102"}}, "and DEPT_NO <= '102'", {"101", "102"}},
      {"like the start", {{"DEPT_NAM", O::ONLikeFirst, "新竹總"}}, "and DEPT_NAM like '新竹總%'", {"121"}},
      {"like the middle",
       {{"DEPT_NAM", O::ONLikeMid, "總務"}},
       "and DEPT_NAM like '%總務%'",
       {"101", "121", "141", "161"}},
      {"like the end", {{"DEPT_NAM", O::ONLikeEnd, "中心"}}, "and DEPT_NAM like '%中心'", {"115", "135", "155", "175"}},
      {"no operator adds nothing", {{"DEPT_NO", O::ONnone, "104"}}, "", kEvery},
      {"empty texts of comparisons add nothing",
       {{"DEPT_NO", O::OnEqual, ""}, {"STAFF", O::ONLarge, ""}, {"STAFF", O::ONSmallEqual, ""}},
       "",
       kEvery},
      {"empty texts of likes match every name",
       {{"DEPT_NAM", O::ONLikeFirst, ""}, {"DEPT_NAM", O::ONLikeMid, ""}, {"DEPT_NAM", O::ONLikeEnd, ""}},
       "and DEPT_NAM like '%'and DEPT_NAM like '%%'and DEPT_NAM like '%'",
       kNamed},
      {"a quote is doubled", {{"DEPT_NAM", O::ONLikeFirst, "O'Brien"}}, "and DEPT_NAM like 'O''Brien%'", {"113"}},
      {"a quote, a statement and a comment stay text",
       {{"DEPT_NAM", O::OnEqual, "'; drop table dept; --"}},
       "and DEPT_NAM = '''; drop table dept; --'",
       {}},
      {"a typed % is a wildcard",
       {{"DEPT_NAM", O::ONLikeFirst, "高雄%課"}},
       "and DEPT_NAM like '高雄%課%'",
       {"169", "170", "179"}},
      {"a typed _ is a wildcard",
       {{"DEPT_NAM", O::ONLikeMid, "研發_"}},
       "and DEPT_NAM like '%研發_%'",
       {"112", "132", "142", "152", "172"}},
      {"an escape sequence stays text", {{"DEPT_NAM", O::OnEqual, "{fn user()}"}}, "and DEPT_NAM = '{fn user()}'", {}},
      {"a question mark is no parameter", {{"DEPT_NAM", O::ONLikeMid, "?"}}, "and DEPT_NAM like '%?%'", {}},
      {"功 (a backslash trail byte in Big5)",
       {{"DEPT_NAM", O::OnEqual, "功能測試組"}},
       "and DEPT_NAM = '功能測試組'",
       {"104"}},
      {"許 (a backslash trail byte in Big5)", {{"DEPT_NAM", O::ONLikeFirst, "許"}}, "and DEPT_NAM like '許%'", {"108"}},
      {"a quoted number compares as a number on the numeric column (10 > 9)",
       {{"STAFF", O::ONSmall, "9"}},
       "and STAFF < '9'",
       {"104", "107", "110", "114", "120", "124", "130", "134", "140", "144", "150", "154", "160", "170", "180"}},
      {"conditions in the order the panel owns the edits",
       {{"DEPT_NAM", O::ONLikeFirst, "台北"}, {"DEPT_NO", O::ONLarge, "110"}},
       "and DEPT_NAM like '台北%'and DEPT_NO > '110'",
       Departments(111, 120, {113})},
      {"small letters", {{"DEPT_NAM", O::ONLikeFirst, "o'brien"}}, "and DEPT_NAM like 'o''brien%'", {"113"}, Rows{}},
      {"an unknown column fails", {{"NO_SUCH", O::OnEqual, "1"}}, "and NO_SUCH = '1'", {}, std::nullopt, true},
      {"the table is still whole", {}, "", kEvery},
  };
  return cases;
}

// A failing ASSERT leaves just this function; the calling test goes on after the call.
void CheckFilterCases(TMainWindowFixture& fixture, bool postgres) {
  TForm1& form = fixture.Form();
  for (const TFilterCase& c : FilterCases()) {
    SCOPED_TRACE(c.Name);
    SetFilterEdits(form, c.Edits);
    // Cleared for each case, so that box 0 is this case's SQL text and box 1, if there is one, its
    // error.
    fixture.Boxes.clear();
    fixture.PressPreview();
    // The report's worker walks the query until then.
    ASSERT_TRUE(fixture.FinishReportRun());
    ASSERT_FALSE(fixture.Boxes.empty());
    // The fourth line is there even when the clause is empty: no edits give "where 1>0" followed
    // by two line ends.
    EXPECT_EQ(fixture.Boxes[0], "select *\r\nfrom dept\r\nwhere 1>0\r\n" + Utf8ToSystem(c.Clause) + "\r\n");
    if (c.Fails) {
      ASSERT_EQ(fixture.Boxes.size(), 2u) << "the database's error after the query";
      // PostgreSQL folds an unquoted name to lower case, so its error names no_such; SQLite's
      // keeps the capitals.
      EXPECT_NE(fixture.Boxes[1].find(postgres ? "no_such" : "NO_SUCH"), std::string::npos) << fixture.Boxes[1];
      EXPECT_FALSE(form.ADOQuery1()->Active());
      continue;
    }
    EXPECT_EQ(fixture.Boxes.size(), 1u) << fixture.Boxes.back();
    // Asks whether a PostgreSQL list is present, not whether it has rows, so an empty one is still
    // used.
    EXPECT_EQ(QueriedDepartments(form), postgres && c.PostgresRows ? *c.PostgresRows : c.Rows);
  }
  // The text comes back in the system code page.
  SetFilterEdits(form, {{"DEPT_NO", O::OnEqual, "108"}});
  fixture.PressPreview();
  ASSERT_TRUE(fixture.FinishReportRun());
  EXPECT_EQ(form.ADOQuery1()->FieldByName("DEPT_NAM")->AsString(), Utf8ToSystem("許可審查課"));
}
