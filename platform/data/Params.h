#pragma once
// Query parameters: a name, a data type and a value. Setting a value through one of the
// As... setters also sets the data type (AsInteger makes it ftInteger), as the platform
// does; reading converts where it can.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/data/DataSnapshot.h"
#include "platform/rtl/DateTime.h"

class TParam {
 public:
  TParam() = default;
  explicit TParam(std::string name, TFieldType type = TFieldType::ftUnknown)
      : name_(std::move(name)), dataType_(type) {}

  const std::string& Name() const { return name_; }
  TFieldType DataType() const { return dataType_; }
  void SetDataType(TFieldType type) { dataType_ = type; }

  bool IsNull() const { return std::holds_alternative<std::monostate>(value_); }
  void Clear() { value_ = std::monostate(); }

  void SetAsString(std::string v);
  void SetAsInteger(std::int32_t v);
  void SetAsFloat(double v);
  void SetAsBoolean(bool v);
  void SetAsDate(TDateTime v);
  void SetAsTime(TDateTime v);
  void SetAsDateTime(TDateTime v);

  std::string AsString() const;
  std::int32_t AsInteger() const;
  double AsFloat() const;
  bool AsBoolean() const;
  TDateTime AsDateTime() const;

  // What a backend binds: null, an integer, a double or a text.
  using TValue = std::variant<std::monostate, std::int64_t, double, std::string>;
  const TValue& Value() const { return value_; }

 private:
  std::string name_;
  TFieldType dataType_ = TFieldType::ftUnknown;
  TValue value_;  // booleans as 0 / 1, dates and times as TDateTime doubles
};

class TParams {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  // Raise EListError for a bad index.
  TParam& Items(int index);
  const TParam& Items(int index) const;
  // Case-insensitive; nullptr when none.
  TParam* FindParam(std::string_view name);
  const TParam* FindParam(std::string_view name) const;
  // Raises EDatabaseError "Parameter '%s' not found".
  TParam& ParamByName(std::string_view name);
  TParam& Add(std::string name, TFieldType type = TFieldType::ftUnknown);
  void Clear() { items_.clear(); }

 private:
  std::vector<TParam> items_;
};

// The parameter names of an SQL text in order of first appearance: ":NAME" outside quotes
// and comments, the name made of letters, digits and "_" and starting with a letter or
// "_" (so "'10:30'" and "a::b" hold none).
std::vector<std::string> ParseParamNames(std::string_view sql);
