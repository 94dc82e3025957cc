/*
 * Keeps typed statement parameters and finds the parameter names in SQL text. Each setter of
 * TParam stores a value together with its field type, and the getters convert from whatever
 * alternative the variant holds, consulting the type only where the same storage can mean
 * different things. TParams looks parameters up by position or name, and ParseParamNames yields
 * the distinct names in a statement.
 */
#include "Params.h"

#include <cmath>

#include "platform/data/DataSet.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Rounding.h"

void TParam::SetAsString(std::string v) {
  dataType_ = TFieldType::ftString;
  value_ = std::move(v);
}

void TParam::SetAsInteger(std::int32_t v) {
  dataType_ = TFieldType::ftInteger;
  value_ = static_cast<std::int64_t>(v);
}

void TParam::SetAsFloat(double v) {
  dataType_ = TFieldType::ftFloat;
  value_ = v;
}

// Shares the integer storage with SetAsInteger; only dataType_ lets AsString tell True from 1.
void TParam::SetAsBoolean(bool v) {
  dataType_ = TFieldType::ftBoolean;
  value_ = static_cast<std::int64_t>(v ? 1 : 0);
}

void TParam::SetAsDate(TDateTime v) {
  dataType_ = TFieldType::ftDate;
  value_ = std::floor(v);
}

void TParam::SetAsTime(TDateTime v) {
  dataType_ = TFieldType::ftTime;
  value_ = v - std::floor(v);
}

void TParam::SetAsDateTime(TDateTime v) {
  dataType_ = TFieldType::ftDateTime;
  value_ = v;
}

// A double is shown according to dataType_, so 1.5 reads as a number, a date or a time of day.
// Without a value the text is empty.
std::string TParam::AsString() const {
  if (auto* s = std::get_if<std::string>(&value_)) return *s;
  if (auto* i = std::get_if<std::int64_t>(&value_)) {
    if (dataType_ == TFieldType::ftBoolean) return *i ? "True" : "False";
    return IntToStr(*i);
  }
  if (auto* d = std::get_if<double>(&value_)) {
    switch (dataType_) {
      case TFieldType::ftDate: return DateToStr(*d);
      case TFieldType::ftTime: return TimeToStr(*d);
      case TFieldType::ftDateTime: return DateTimeToStr(*d);
      default: return FloatToStr(*d);
    }
  }
  return {};
}

// A double is tested for being finite and in range before the cast, which would otherwise be
// undefined. Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4. Text goes through
// StrToInt, and no value gives 0.
std::int32_t TParam::AsInteger() const {
  if (auto* i = std::get_if<std::int64_t>(&value_)) return static_cast<std::int32_t>(*i);
  if (auto* d = std::get_if<double>(&value_)) {
    if (std::isfinite(*d) && std::fabs(*d) < 2147483647.0) return static_cast<std::int32_t>(RoundHalfEven(*d));
    throw EConvertError(Format(rtl_messages::InvalidInteger, FloatToStr(*d)));
  }
  if (auto* s = std::get_if<std::string>(&value_)) return StrToInt(*s);
  return 0;
}

double TParam::AsFloat() const {
  if (auto* i = std::get_if<std::int64_t>(&value_)) return static_cast<double>(*i);
  if (auto* d = std::get_if<double>(&value_)) return *d;
  if (auto* s = std::get_if<std::string>(&value_)) return StrToFloat(*s);
  return 0;
}

// Text counts as true only when it matches "True", the word AsString writes for a boolean; "1" is
// false.
bool TParam::AsBoolean() const {
  if (auto* i = std::get_if<std::int64_t>(&value_)) return *i != 0;
  if (auto* d = std::get_if<double>(&value_)) return *d != 0;
  if (auto* s = std::get_if<std::string>(&value_)) return SameText(*s, "True");
  return false;
}

TDateTime TParam::AsDateTime() const {
  if (auto* d = std::get_if<double>(&value_)) return *d;
  if (auto* i = std::get_if<std::int64_t>(&value_)) return static_cast<double>(*i);
  if (auto* s = std::get_if<std::string>(&value_)) return StrToDateTime(*s);
  return 0;
}

TParam& TParams::Items(int index) {
  // The sign is tested separately, since a negative index would turn into a huge one in the cast
  // below.
  if (index < 0 || index >= Count()) throw EListError(Format(rtl_messages::ListIndexError, index));
  return items_[static_cast<std::size_t>(index)];
}

const TParam& TParams::Items(int index) const {
  if (index < 0 || index >= Count()) throw EListError(Format(rtl_messages::ListIndexError, index));
  return items_[static_cast<std::size_t>(index)];
}

// Returns the first match, or null when there is none; ParamByName builds on it and raises
// instead.
TParam* TParams::FindParam(std::string_view name) {
  for (TParam& p : items_)
    if (SameText(p.Name(), name)) return &p;
  return nullptr;
}

const TParam* TParams::FindParam(std::string_view name) const {
  for (const TParam& p : items_)
    if (SameText(p.Name(), name)) return &p;
  return nullptr;
}

TParam& TParams::ParamByName(std::string_view name) {
  TParam* p = FindParam(name);
  if (!p) throw EDatabaseError(Format(data_messages::ParameterNotFound, name));
  return *p;
}

// Does not look for an existing parameter of that name. After a duplicate, FindParam and
// ParamByName still give the earlier one.
TParam& TParams::Add(std::string name, TFieldType type) {
  items_.emplace_back(std::move(name), type);
  return items_.back();
}

// Walks the text once, jumping over literals, quoted names and comments. For "a = :Id or b = :id
// or c = ':x'" the result is just "Id": names keep the order and spelling of their first
// appearance, and repeats are matched through SameText.
std::vector<std::string> ParseParamNames(std::string_view sql) {
  auto isNameStart = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  auto isNameChar = [&](char c) { return isNameStart(c) || (c >= '0' && c <= '9'); };
  std::vector<std::string> names;
  for (std::size_t i = 0; i < sql.size(); ++i) {
    char c = sql[i];
    if (c == '\'' || c == '"') {
      std::size_t j = sql.find(c, i + 1);
      // Lands on the closing quote, and the loop's ++i steps past it. A doubled quote inside a
      // literal closes it and at once opens another, so the skipping still holds. An unclosed
      // literal swallows the rest of the text.
      i = j == std::string_view::npos ? sql.size() : j;
    } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
      std::size_t j = sql.find('\n', i);
      i = j == std::string_view::npos ? sql.size() : j;
    } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
      std::size_t j = sql.find("*/", i + 2);
      // j + 1 is the slash that ends the comment, so scanning resumes right behind it.
      i = j == std::string_view::npos ? sql.size() : j + 1;
    } else if (c == ':') {
      if (i + 1 < sql.size() && sql[i + 1] == ':') {
        ++i;  // "::" is no parameter
        continue;
      }
      // A colon directly after a letter, digit or underscore belongs to what precedes it, so "a:b"
      // yields no parameter.
      if (i > 0 && isNameChar(sql[i - 1])) continue;
      std::size_t j = i + 1;
      if (j >= sql.size() || !isNameStart(sql[j])) continue;
      while (j < sql.size() && isNameChar(sql[j])) ++j;
      std::string name(sql.substr(i + 1, j - i - 1));
      bool seen = false;
      for (const std::string& n : names) seen = seen || SameText(n, name);
      if (!seen) names.push_back(name);
      // Stands on the name's last character, so that ++i continues with the one that ended it.
      i = j - 1;
    }
  }
  return names;
}
