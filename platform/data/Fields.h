#pragma once
// Field objects: one per column of an open data set, reading the data set's current
// record. The classes follow the column's declared type; callers tell them apart by class
// (dynamic_cast), so a descendant counts as its ancestor, as the platform's class tests do:
//
//   TField
//   +- TStringField             +- TWideStringField, TGuidField
//   +- TIntegerField            +- TSmallintField, TWordField, TAutoIncField
//   +- TLargeintField
//   +- TFloatField              +- TCurrencyField
//   +- TBCDField
//   +- TBooleanField
//   +- TDateTimeField           +- TDateField, TTimeField
//   +- TBlobField               +- TMemoField
//
// A field without a value (SQL NULL, or no current record) reads as an empty text, 0, 0.0,
// false or 0 as a date. Conversions a class cannot make raise EDatabaseError
// "Invalid value for field '%s'" (a string field read as an integer that is no number).
#include <cstdint>
#include <memory>
#include <string>

#include "platform/classes/ClassInfo.h"
#include "platform/classes/Persistent.h"
#include "platform/data/DataSnapshot.h"
#include "platform/rtl/DateTime.h"

class TDataSet;

class TField : public TObject {
 public:
  // cells: the column's cells in the data set's snapshot of this opening; cursor: where
  // the data set stands. Without them the field has no value.
  TField(TDataSet* dataSet, int index, const TColumnDef& def, const TDataSnapshot::TColumnData* cells = nullptr,
         const TCursorState* cursor = nullptr);
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  TDataSet* DataSet() const { return dataSet_; }
  // The position in the data set's field list.
  int Index() const { return index_; }
  const std::string& FieldName() const { return def_.Name; }
  TFieldType DataType() const { return def_.DataType; }
  int Size() const { return def_.Size; }

  bool IsNull() const {
    const std::size_t row = CurrentRow();
    return row == kNoRow || cells_->Nulls[row] != 0;
  }
  virtual std::string AsString() const;
  virtual std::int32_t AsInteger() const;
  virtual std::int64_t AsLargeInt() const;
  virtual double AsFloat() const;
  virtual bool AsBoolean() const;
  virtual TDateTime AsDateTime() const;
  // The text shown for the value; the value's text unless the class says otherwise.
  virtual std::string DisplayText() const { return AsString(); }

 protected:
  static constexpr std::size_t kNoRow = static_cast<std::size_t>(-1);
  // The row of the current record, kNoRow when there is none. Inline: a report reads
  // fields once per record, and the cells belong to the snapshot of this opening, so the
  // cursor's row count is the only bound to check.
  std::size_t CurrentRow() const {
    return cells_ && cursor_ && cursor_->Active && cursor_->Row < cursor_->RowCount ? cursor_->Row : kNoRow;
  }
  std::int64_t CellInteger() const {
    const std::size_t row = CurrentRow();
    return row != kNoRow && !cells_->Nulls[row] && cells_->Storage == TCellStorage::Integer ? cells_->Ints[row] : 0;
  }
  double CellFloat() const {
    const std::size_t row = CurrentRow();
    return row != kNoRow && !cells_->Nulls[row] && cells_->Storage == TCellStorage::Float ? cells_->Floats[row] : 0.0;
  }
  const std::string& CellText() const {
    const std::size_t row = CurrentRow();
    return row != kNoRow && !cells_->Nulls[row] && cells_->Storage == TCellStorage::Text ? cells_->Texts[row]
                                                                                         : TDataSnapshot::EmptyText();
  }
  [[noreturn]] void InvalidValue() const;

 private:
  TDataSet* dataSet_;
  int index_;
  TColumnDef def_;
  // Read only while the data set is open: fields are made anew with each snapshot.
  const TDataSnapshot::TColumnData* cells_;
  const TCursorState* cursor_;
};

class TStringField : public TField {
 public:
  using TField::TField;
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();
  std::string AsString() const override { return CellText(); }
  std::int32_t AsInteger() const override;
  std::int64_t AsLargeInt() const override;
  double AsFloat() const override;
  bool AsBoolean() const override;
  TDateTime AsDateTime() const override;
};

class TWideStringField : public TStringField {
 public:
  using TStringField::TStringField;
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();
};

class TGuidField : public TStringField {
 public:
  using TStringField::TStringField;
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();
};

class TIntegerField : public TField {
 public:
  using TField::TField;
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();
  std::string AsString() const override;
  // The low 32 bits of a stored value outside the 32-bit range.
  std::int32_t AsInteger() const override {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(CellInteger())));
  }
  std::int64_t AsLargeInt() const override { return AsInteger(); }
  double AsFloat() const override { return AsInteger(); }
  bool AsBoolean() const override { return AsInteger() != 0; }
  TDateTime AsDateTime() const override { return AsInteger(); }
};

class TSmallintField : public TIntegerField {
 public:
  using TIntegerField::TIntegerField;
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();
};

class TWordField : public TIntegerField {
 public:
  using TIntegerField::TIntegerField;
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();
};

class TAutoIncField : public TIntegerField {
 public:
  using TIntegerField::TIntegerField;
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();
};

class TLargeintField : public TField {
 public:
  using TField::TField;
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();
  std::string AsString() const override;
  std::int32_t AsInteger() const override;
  std::int64_t AsLargeInt() const override { return CellInteger(); }
  double AsFloat() const override { return static_cast<double>(CellInteger()); }
  bool AsBoolean() const override { return CellInteger() != 0; }
};

class TFloatField : public TField {
 public:
  using TField::TField;
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();
  std::string AsString() const override;
  // Rounded, halves to even; a value outside the range raises.
  std::int32_t AsInteger() const override;
  std::int64_t AsLargeInt() const override;
  double AsFloat() const override { return CellFloat(); }
  bool AsBoolean() const override { return CellFloat() != 0; }
  TDateTime AsDateTime() const override { return CellFloat(); }
};

class TCurrencyField : public TFloatField {
 public:
  using TFloatField::TFloatField;
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();
};

class TBCDField : public TField {
 public:
  using TField::TField;
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();
  std::string AsString() const override;
  std::int32_t AsInteger() const override;
  double AsFloat() const override { return CellFloat(); }
};

class TBooleanField : public TField {
 public:
  using TField::TField;
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();
  // "True" or "False"; empty without a value.
  std::string AsString() const override;
  std::int32_t AsInteger() const override { return AsBoolean() ? 1 : 0; }
  bool AsBoolean() const override { return CellInteger() != 0; }
};

class TDateTimeField : public TField {
 public:
  using TField::TField;
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();
  // DateTimeToStr; empty without a value.
  std::string AsString() const override;
  double AsFloat() const override { return CellFloat(); }
  TDateTime AsDateTime() const override { return CellFloat(); }
};

class TDateField : public TDateTimeField {
 public:
  using TDateTimeField::TDateTimeField;
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();
  std::string AsString() const override;  // DateToStr
};

class TTimeField : public TDateTimeField {
 public:
  using TDateTimeField::TDateTimeField;
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();
  std::string AsString() const override;  // TimeToStr
};

class TBlobField : public TField {
 public:
  using TField::TField;
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();
  // The bytes as they are stored.
  std::string AsString() const override { return CellText(); }
};

class TMemoField : public TBlobField {
 public:
  using TBlobField::TBlobField;
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();
};

// The field object for a column of the given type.
std::unique_ptr<TField> CreateField(TDataSet* dataSet, int index, const TColumnDef& def,
                                    const TDataSnapshot::TColumnData* cells = nullptr,
                                    const TCursorState* cursor = nullptr);
