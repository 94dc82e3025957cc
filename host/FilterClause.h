#pragma once
// The filter clause of the main window's query: what the filter edits of the panel add to
// "where 1>0". Every edit that contributes gives one condition, "and " + its field name +
// a comparison with its text as a quoted literal; the conditions follow each other without
// a separator, in the order the panel owns the edits.
//
//   OnEqual " = ", ONLarge " > ", ONLargeEqual " >= ", ONSmall " < ", ONSmallEqual " <= ",
//   each with 'text'; an empty text adds nothing (a database may refuse '' as a number).
//   ONLikeFirst " like 'text%'", ONLikeMid " like '%text%'", ONLikeEnd " like '%text'";
//   an empty text keeps its pattern, which matches every value that is not null.
//   ONnone adds nothing.
//
// The text is always a literal: its single quotes are doubled, and "%" and "_" typed in
// it stay wildcards of the likes. The field name is the package author's and goes into
// the SQL as it stands.
#include <string>
#include <string_view>
#include <vector>

#include "host/EditN.h"

// What one filter edit holds.
struct TFilterEditValues {
  std::string FieldName;
  TOperationN Op = TOperationN::ONnone;
  std::string Text;  // system code page
};

// text between single quotes, each single quote inside doubled. Byte by byte: in the
// double-byte code pages (Big5, GBK, Shift-JIS, EUC-KR) no trail byte is a quote.
std::string QuotedSqlString(std::string_view text);
// The edit's condition; empty when it contributes none.
std::string FilterCondition(const TFilterEditValues& edit);
// The conditions of all the edits, in their order.
std::string FilterClause(const std::vector<TFilterEditValues>& edits);
