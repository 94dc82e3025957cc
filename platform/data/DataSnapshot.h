#pragma once
// The rows of an opened data set: column definitions and a column-wise store of values,
// filled once by a backend (SQLite here; an ODBC or Qt Sql query fills the same form) and
// then only read. A data set owns its snapshot, so a worker thread can walk it while the
// connection it came from is long closed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/classes/ClassInfo.h"
#include "platform/rtl/Exceptions.h"

class EDatabaseError : public Exception { using Exception::Exception; };

// The platform's field types; the names are the stream's ("ftInteger").
enum class TFieldType {
  ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD,
  ftDate, ftTime, ftDateTime, ftAutoInc, ftBlob, ftMemo, ftLargeint, ftWideString, ftGuid,
};
const TEnumInfo& FieldTypeNames();

// How a column keeps its values: integers (also booleans), doubles (also dates and times,
// as TDateTime), or byte strings (texts in the system code page, and blobs).
enum class TCellStorage { Integer, Float, Text };
TCellStorage StorageOf(TFieldType type);

struct TColumnDef {
  std::string Name;
  TFieldType DataType = TFieldType::ftString;
  int Size = 0;  // the declared length of a string column, 0 when none was declared
};

// Where a data set's cursor stands; its fields read it to find their cells.
struct TCursorState {
  bool Active = false;
  std::size_t Row = 0;
  std::size_t RowCount = 0;  // the snapshot's, while open
};

class TDataSnapshot {
 public:
  // One column's cells; only the vector of its storage is used.
  struct TColumnData {
    TColumnDef Def;
    TCellStorage Storage = TCellStorage::Text;
    std::vector<std::int64_t> Ints;
    std::vector<double> Floats;
    std::vector<std::string> Texts;
    std::vector<std::uint8_t> Nulls;
  };

  int AddColumn(std::string name, TFieldType type, int size = 0);
  int ColumnCount() const { return static_cast<int>(columns_.size()); }
  const TColumnDef& Column(int column) const { return At(column).Def; }
  std::size_t RowCount() const { return rows_; }
  void Reserve(std::size_t rows);

  // Appends a row whose cells are all null; returns its index.
  std::size_t AddRow();
  // Setters convert to the column's storage (an integer into a float column, ...).
  void SetNull(std::size_t row, int column);
  void SetInteger(std::size_t row, int column, std::int64_t value);
  void SetFloat(std::size_t row, int column, double value);
  void SetText(std::size_t row, int column, std::string value);

  // Readers. Another storage than the column's reads as 0 or empty; a row or column out
  // of range raises EListError.
  bool IsNull(std::size_t row, int column) const { return At(column, row).Nulls[row] != 0; }
  std::int64_t Integer(std::size_t row, int column) const {
    const TColumnData& c = At(column, row);
    return c.Storage == TCellStorage::Integer ? c.Ints[row] : 0;
  }
  double Float(std::size_t row, int column) const {
    const TColumnData& c = At(column, row);
    return c.Storage == TCellStorage::Float ? c.Floats[row] : 0.0;
  }
  const std::string& Text(std::size_t row, int column) const {
    const TColumnData& c = At(column, row);
    return c.Storage == TCellStorage::Text ? c.Texts[row] : EmptyText();
  }
  // The cells of a column (a field keeps them while its data set is open); nullptr for a
  // column out of range.
  const TColumnData* ColumnData(int column) const {
    return column < 0 || column >= ColumnCount() ? nullptr : &columns_[static_cast<std::size_t>(column)];
  }
  static const std::string& EmptyText();

 private:
  const TColumnData& At(int column) const;
  TColumnData& At(int column);
  const TColumnData& At(int column, std::size_t row) const {
    if (column < 0 || column >= static_cast<int>(columns_.size()) || row >= rows_) OutOfRange(column, row);
    return columns_[static_cast<std::size_t>(column)];
  }
  [[noreturn]] static void OutOfRange(int column, std::size_t row);
  void CheckRow(std::size_t row) const;

  std::vector<TColumnData> columns_;
  std::size_t rows_ = 0;
};
