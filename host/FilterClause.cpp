/*
 * Turns the filter edits' values into SQL text. FilterClause joins what FilterCondition makes of
 * each edit, and FilterCondition takes the operator and wildcards from a table indexed by the
 * enumeration's value. Compile-time checks keep table and enumeration in step.
 */
#include "host/FilterClause.h"

#include <array>

namespace {

enum class TConditionKind { None, Comparison, Like };

struct TOperatorRow {
  TOperationN Op;
  TConditionKind Kind;
  const char* Operator;  // between the field name and the literal
  const char* Before;    // pattern text before the edit's text (likes)
  const char* After;     // and after it
};

// One row per operator, in the order of the enumeration.
constexpr std::array<TOperatorRow, 9> kOperators{{
    {TOperationN::ONnone, TConditionKind::None, "", "", ""},
    {TOperationN::OnEqual, TConditionKind::Comparison, " = ", "", ""},
    {TOperationN::ONLarge, TConditionKind::Comparison, " > ", "", ""},
    {TOperationN::ONLargeEqual, TConditionKind::Comparison, " >= ", "", ""},
    {TOperationN::ONSmall, TConditionKind::Comparison, " < ", "", ""},
    {TOperationN::ONSmallEqual, TConditionKind::Comparison, " <= ", "", ""},
    {TOperationN::ONLikeFirst, TConditionKind::Like, " like ", "", "%"},
    {TOperationN::ONLikeMid, TConditionKind::Like, " like ", "%", "%"},
    {TOperationN::ONLikeEnd, TConditionKind::Like, " like ", "%", ""},
}};
static_assert(kOperators.size() == static_cast<std::size_t>(TOperationN::ONLikeEnd) + 1,
              "one row per filter operator");

// Looks for a row out of place; the size check alone would let two swapped rows through and give
// edits the wrong operator.
constexpr bool RowsInEnumOrder() {
  for (std::size_t i = 0; i < kOperators.size(); ++i)
    if (static_cast<std::size_t>(kOperators[i].Op) != i) return false;
  return true;
}
static_assert(RowsInEnumOrder(), "the rows follow the enumeration");

}  // namespace

std::string QuotedSqlString(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '\'';
  for (char c : text) {
    if (c == '\'') out += '\'';
    out += c;
  }
  out += '\'';
  return out;
}

std::string FilterCondition(const TFilterEditValues& edit) {
  const auto index = static_cast<std::size_t>(edit.Op);
  // A value outside the enumeration adds no condition instead of reading past the table.
  if (index >= kOperators.size()) return {};
  const TOperatorRow& row = kOperators[index];
  if (row.Kind == TConditionKind::None) return {};
  if (row.Kind == TConditionKind::Comparison && edit.Text.empty()) return {};
  // ONLikeMid on NAME with O'Neil gives: and NAME like '%O''Neil%'. The wildcards are joined
  // before quoting, so they land inside the literal.
  return "and " + edit.FieldName + row.Operator + QuotedSqlString(row.Before + edit.Text + row.After);
}

std::string FilterClause(const std::vector<TFilterEditValues>& edits) {
  std::string clause;
  // The closing quote is what parts a condition from the next "and": and A = '1'and B > '2'.
  for (const TFilterEditValues& e : edits) clause += FilterCondition(e);
  return clause;
}
