#pragma once
// The filter-clause table: filter edits, the fourth SQL line they give, and the rows of the
// demo database's dept table that the query returns then. The SQLite tests and the
// PostgreSQL tests run it alike, each under UTF-8 and under Big5.
#include <optional>
#include <string>
#include <vector>

#include "host/FilterClause.h"
#include "tests/host/HostTestSupport.h"

struct TFilterCase {
  const char* Name;
  std::vector<TFilterEditValues> Edits;  // texts in UTF-8
  const char* Clause;                    // the fourth SQL line, UTF-8
  std::vector<std::string> Rows;         // DEPT_NO of the rows, sorted
  // Where PostgreSQL returns other rows than SQLite (SQLite's LIKE ignores the case of
  // ASCII letters; PostgreSQL's does not).
  std::optional<std::vector<std::string>> PostgresRows;
  bool Fails = false;  // the query fails: its error is shown and nothing is opened
};

const std::vector<TFilterCase>& FilterCases();

// Presses the preview button of the main window for every case and checks the message box
// (the whole SQL text, the clause as its last line), the error of a failing query and the
// rows. The window is on the dept table of the database named when it was opened.
void CheckFilterCases(TMainWindowFixture& fixture, bool postgres);
