/*
 * Stores a table column by column: each column has a null flag per row and one value vector,
 * chosen from its field type by StorageOf. Columns are added first, then rows of null cells, and
 * then the setters fill single cells, converting numbers to the column's storage. The null flags
 * and the value vector in use grow together in AddRow, so one row index fits both.
 */
#include "DataSnapshot.h"

#include <cmath>

#include "platform/rtl/Format.h"

const TEnumInfo& FieldTypeNames() {
  static const TEnumInfo names{{"ftUnknown", "ftString", "ftSmallint", "ftInteger", "ftWord", "ftBoolean",
                                "ftFloat", "ftCurrency", "ftBCD", "ftDate", "ftTime", "ftDateTime",
                                "ftAutoInc", "ftBlob", "ftMemo", "ftLargeint", "ftWideString", "ftGuid"}};
  return names;
}

TCellStorage StorageOf(TFieldType type) {
  switch (type) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftBoolean:
    case TFieldType::ftAutoInc:
    case TFieldType::ftLargeint: return TCellStorage::Integer;
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime: return TCellStorage::Float;
    // Texts, blobs, memos, guids and ftUnknown are all kept as byte strings.
    default: return TCellStorage::Text;
  }
}

int TDataSnapshot::AddColumn(std::string name, TFieldType type, int size) {
  // A column added later would have no cells for the rows already there, and reading them would
  // run past its vectors.
  if (rows_ != 0) throw EDatabaseError("Columns must be added before rows");
  TColumnData c;
  c.Def = TColumnDef{std::move(name), type, size};
  c.Storage = StorageOf(type);
  // May move the columns in memory, so a pointer from ColumnData holds only once the last column
  // is added.
  columns_.push_back(std::move(c));
  return ColumnCount() - 1;
}

void TDataSnapshot::Reserve(std::size_t rows) {
  // Reserves only for columns that exist already, so it has an effect only after AddColumn.
  for (TColumnData& c : columns_) {
    c.Nulls.reserve(rows);
    switch (c.Storage) {
      case TCellStorage::Integer: c.Ints.reserve(rows); break;
      case TCellStorage::Float: c.Floats.reserve(rows); break;
      case TCellStorage::Text: c.Texts.reserve(rows); break;
    }
  }
}

std::size_t TDataSnapshot::AddRow() {
  for (TColumnData& c : columns_) {
    c.Nulls.push_back(1);
    switch (c.Storage) {
      case TCellStorage::Integer: c.Ints.push_back(0); break;
      case TCellStorage::Float: c.Floats.push_back(0); break;
      case TCellStorage::Text: c.Texts.emplace_back(); break;
    }
  }
  return rows_++;
}

const TDataSnapshot::TColumnData& TDataSnapshot::At(int column) const {
  if (column < 0 || column >= ColumnCount()) throw EListError(Format(rtl_messages::ListIndexError, column));
  return columns_[static_cast<std::size_t>(column)];
}

TDataSnapshot::TColumnData& TDataSnapshot::At(int column) {
  if (column < 0 || column >= ColumnCount()) throw EListError(Format(rtl_messages::ListIndexError, column));
  return columns_[static_cast<std::size_t>(column)];
}

void TDataSnapshot::CheckRow(std::size_t row) const {
  if (row >= rows_) throw EListError(Format(rtl_messages::ListIndexError, static_cast<std::uint64_t>(row)));
}

void TDataSnapshot::SetNull(std::size_t row, int column) {
  CheckRow(row);
  TColumnData& c = At(column);
  // The value is reset along with the flag because Integer, Float and Text do not look at Nulls: a
  // null cell has to read as 0 or empty there too.
  c.Nulls[row] = 1;
  switch (c.Storage) {
    case TCellStorage::Integer: c.Ints[row] = 0; break;
    case TCellStorage::Float: c.Floats[row] = 0; break;
    case TCellStorage::Text: c.Texts[row].clear(); break;
  }
}

void TDataSnapshot::SetInteger(std::size_t row, int column, std::int64_t value) {
  CheckRow(row);
  TColumnData& c = At(column);
  c.Nulls[row] = 0;
  switch (c.Storage) {
    case TCellStorage::Integer: c.Ints[row] = value; break;
    // A double holds integers exactly up to 2^53; larger ones may be rounded.
    case TCellStorage::Float: c.Floats[row] = static_cast<double>(value); break;
    case TCellStorage::Text: c.Texts[row] = std::to_string(value); break;
  }
}

void TDataSnapshot::SetFloat(std::size_t row, int column, double value) {
  CheckRow(row);
  TColumnData& c = At(column);
  c.Nulls[row] = 0;
  switch (c.Storage) {
    // The cast cuts toward zero: 2.9 is stored as 2 and -2.9 as -2. The limit lies just under 2^63
    // (about 9.223e18), beyond which the cast would be undefined. SetNull takes back the flag
    // cleared above.
    case TCellStorage::Integer:
      // Out of range and not-a-number values are no integers.
      if (std::isfinite(value) && std::fabs(value) < 9.2e18)
        c.Ints[row] = static_cast<std::int64_t>(value);
      else
        SetNull(row, column);
      break;
    case TCellStorage::Float: c.Floats[row] = value; break;
    // Written with six decimals, so 0.5 becomes "0.500000".
    case TCellStorage::Text: c.Texts[row] = std::to_string(value); break;
  }
}

void TDataSnapshot::SetText(std::size_t row, int column, std::string value) {
  CheckRow(row);
  TColumnData& c = At(column);
  // Text is never parsed into a number column. The test precedes any change, so a refused cell
  // keeps its value.
  if (c.Storage != TCellStorage::Text) throw EDatabaseError(Format("Cannot store text in column %s", c.Def.Name));
  c.Nulls[row] = 0;
  c.Texts[row] = std::move(value);
}

void TDataSnapshot::OutOfRange(int column, std::size_t row) {
  throw EListError(Format(rtl_messages::ListIndexError, column < 0 ? std::int64_t(column) : std::int64_t(row)));
}

const std::string& TDataSnapshot::EmptyText() {
  // Static, so that Text can return a reference even when the column has no string to refer to.
  static const std::string empty;
  return empty;
}
