/*
 * Turns the cell under a data set's cursor into the type a caller asks for. CreateField picks the
 * class for a column's type. The base class gives a text for each kind of storage and refuses the
 * other conversions, and the classes replace what they can do: string fields parse their text,
 * float and BCD fields round to integers, date fields format a TDateTime. A conversion that cannot
 * be done ends in InvalidValue, which names the field.
 */
#include "Fields.h"

#include <cmath>
#include <limits>

#include "platform/data/DataSet.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Rounding.h"

namespace {

// C is not used in the body but keeps the instances apart: TSmallintField and TWordField share the
// base TIntegerField, and without C they would share one static info and its name. The name counts
// only at the first call, when the static is made.
template <class C, class Base>
const TClassInfo& FieldClass(const char* name) {
  static const TClassInfo info(name, &Base::StaticClass(), nullptr);
  return info;
}

// Keeps the low 32 bits and drops the rest without an error: 4294967301 gives 5, and 2147483648
// gives -2147483648. Going through unsigned types makes the cut plain modulo arithmetic.
std::int32_t Low32(std::int64_t v) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}

}  // namespace

const TClassInfo& TField::StaticClass() { return FieldClass<TField, TObject>("TField"); }
const TClassInfo& TStringField::StaticClass() { return FieldClass<TStringField, TField>("TStringField"); }
const TClassInfo& TWideStringField::StaticClass() { return FieldClass<TWideStringField, TStringField>("TWideStringField"); }
const TClassInfo& TGuidField::StaticClass() { return FieldClass<TGuidField, TStringField>("TGuidField"); }
const TClassInfo& TIntegerField::StaticClass() { return FieldClass<TIntegerField, TField>("TIntegerField"); }
const TClassInfo& TSmallintField::StaticClass() { return FieldClass<TSmallintField, TIntegerField>("TSmallintField"); }
const TClassInfo& TWordField::StaticClass() { return FieldClass<TWordField, TIntegerField>("TWordField"); }
const TClassInfo& TAutoIncField::StaticClass() { return FieldClass<TAutoIncField, TIntegerField>("TAutoIncField"); }
const TClassInfo& TLargeintField::StaticClass() { return FieldClass<TLargeintField, TField>("TLargeintField"); }
const TClassInfo& TFloatField::StaticClass() { return FieldClass<TFloatField, TField>("TFloatField"); }
const TClassInfo& TCurrencyField::StaticClass() { return FieldClass<TCurrencyField, TFloatField>("TCurrencyField"); }
const TClassInfo& TBCDField::StaticClass() { return FieldClass<TBCDField, TField>("TBCDField"); }
const TClassInfo& TBooleanField::StaticClass() { return FieldClass<TBooleanField, TField>("TBooleanField"); }
const TClassInfo& TDateTimeField::StaticClass() { return FieldClass<TDateTimeField, TField>("TDateTimeField"); }
const TClassInfo& TDateField::StaticClass() { return FieldClass<TDateField, TDateTimeField>("TDateField"); }
const TClassInfo& TTimeField::StaticClass() { return FieldClass<TTimeField, TDateTimeField>("TTimeField"); }
const TClassInfo& TBlobField::StaticClass() { return FieldClass<TBlobField, TField>("TBlobField"); }
const TClassInfo& TMemoField::StaticClass() { return FieldClass<TMemoField, TBlobField>("TMemoField"); }

TField::TField(TDataSet* dataSet, int index, const TColumnDef& def, const TDataSnapshot::TColumnData* cells,
               const TCursorState* cursor)
    : dataSet_(dataSet), index_(index), def_(def), cells_(cells), cursor_(cursor) {}

// Does not return, which is why the conversions that end with this call have no return statement
// after it.
void TField::InvalidValue() const {
  throw EDatabaseError(Format("Invalid value for field '%s'", FieldName()));
}

// The base reads the cell by its storage; the classes refine it.
std::string TField::AsString() const {
  if (IsNull()) return {};
  switch (StorageOf(DataType())) {
    case TCellStorage::Integer: return IntToStr(CellInteger());
    case TCellStorage::Float: return FloatToStr(CellFloat());
    case TCellStorage::Text: return CellText();
  }
  return {};
}

// There is no null test here: a class that keeps this version raises for a null cell as well.
std::int32_t TField::AsInteger() const { InvalidValue(); }
// Widens the 32-bit reading, so a class with larger values needs its own version.
std::int64_t TField::AsLargeInt() const { return AsInteger(); }
double TField::AsFloat() const { InvalidValue(); }
bool TField::AsBoolean() const { InvalidValue(); }
TDateTime TField::AsDateTime() const { InvalidValue(); }

std::int32_t TStringField::AsInteger() const {
  // A null reads as 0, while a stored text that is no number raises.
  if (IsNull()) return 0;
  auto v = TryStrToInt(CellText());
  if (!v) InvalidValue();
  return *v;
}

std::int64_t TStringField::AsLargeInt() const {
  if (IsNull()) return 0;
  // Parsed as 64 bits instead of through AsInteger, since a text such as "3000000000" does not fit
  // into 32.
  auto v = TryStrToInt64(CellText());
  if (!v) InvalidValue();
  return *v;
}

double TStringField::AsFloat() const {
  if (IsNull()) return 0;
  double v = 0;
  if (!TryStrToFloat(CellText(), v)) InvalidValue();
  return v;
}

bool TStringField::AsBoolean() const {
  const std::string& s = CellText();
  // Covers null as well, since the snapshot keeps a null text cell empty.
  if (s.empty()) return false;
  // Only the first character decides. Clearing bit 0x20 turns a lower-case letter into its
  // capital: "t" (0x74) becomes "T" (0x54), so "true", "Yes" and "y" are all true. A digit matches
  // none of the letters, so "1" raises.
  char c = static_cast<char>(s[0] & ~0x20);
  if (c == 'T' || c == 'Y') return true;
  if (c == 'F' || c == 'N') return false;
  InvalidValue();
}

TDateTime TStringField::AsDateTime() const {
  if (IsNull()) return 0;
  TDateTime v = 0;
  if (!TryStrToDateTime(CellText(), v)) InvalidValue();
  return v;
}

// Goes through AsInteger instead of the raw cell, so the text shows the same number a caller gets
// from AsInteger.
std::string TIntegerField::AsString() const { return IsNull() ? std::string() : IntToStr(AsInteger()); }

std::string TLargeintField::AsString() const { return IsNull() ? std::string() : IntToStr(CellInteger()); }
// The text above shows the full 64-bit value, but this keeps only its low half, so the two differ
// for a value outside the 32-bit range.
std::int32_t TLargeintField::AsInteger() const { return Low32(CellInteger()); }

std::string TFloatField::AsString() const { return IsNull() ? std::string() : FloatToStr(CellFloat()); }

std::int32_t TFloatField::AsInteger() const {
  double v = CellFloat();
  // The bounds lie half a unit outside the 32-bit range and follow from rounding halves to the
  // even neighbour: -2147483648.5 rounds to -2147483648 and is let in, while 2147483647.5 would
  // round to 2147483648 and is refused. The isfinite test is needed for not-a-number, for which
  // both comparisons are false.
  if (!std::isfinite(v) || v < -2147483648.5 || v >= 2147483647.5) InvalidValue();
  return static_cast<std::int32_t>(RoundHalfEven(v));
}

std::int64_t TFloatField::AsLargeInt() const {
  double v = CellFloat();
  // The limit stays below 2^63 (about 9.223e18), so the rounded value fits;
  // TDataSnapshot::SetFloat uses the same one.
  if (!std::isfinite(v) || std::fabs(v) >= 9.2e18) InvalidValue();
  return RoundHalfEven(v);
}

std::string TBCDField::AsString() const { return IsNull() ? std::string() : FloatToStr(CellFloat()); }

std::int32_t TBCDField::AsInteger() const {
  double v = CellFloat();
  // The same bounds as in TFloatField::AsInteger; keep the two alike, as TBCDField does not
  // descend from TFloatField and inherits nothing from it.
  if (!std::isfinite(v) || v < -2147483648.5 || v >= 2147483647.5) InvalidValue();
  return static_cast<std::int32_t>(RoundHalfEven(v));
}

std::string TBooleanField::AsString() const {
  // An empty text lets a caller tell a null from a stored false.
  if (IsNull()) return {};
  return AsBoolean() ? "True" : "False";
}

// The three date classes read the same double and differ only in the part they show. Without the
// null test the 0 kept in a null cell would be shown as a real date or time.
std::string TDateTimeField::AsString() const { return IsNull() ? std::string() : DateTimeToStr(CellFloat()); }
std::string TDateField::AsString() const { return IsNull() ? std::string() : DateToStr(CellFloat()); }
std::string TTimeField::AsString() const { return IsNull() ? std::string() : TimeToStr(CellFloat()); }

// The field is handed pointers to the cells and the cursor, so the snapshot and the data set must
// stay alive while it reads them. The class chosen has to suit the storage StorageOf gives the
// type; a new field type needs an entry in both places.
std::unique_ptr<TField> CreateField(TDataSet* dataSet, int index, const TColumnDef& def,
                                    const TDataSnapshot::TColumnData* cells, const TCursorState* cursor) {
  using T = TFieldType;
  switch (def.DataType) {
    case T::ftString:
    // An unknown type is stored as text, so a string field can read it.
    case T::ftUnknown: return std::make_unique<TStringField>(dataSet, index, def, cells, cursor);
    case T::ftWideString: return std::make_unique<TWideStringField>(dataSet, index, def, cells, cursor);
    case T::ftGuid: return std::make_unique<TGuidField>(dataSet, index, def, cells, cursor);
    case T::ftSmallint: return std::make_unique<TSmallintField>(dataSet, index, def, cells, cursor);
    case T::ftInteger: return std::make_unique<TIntegerField>(dataSet, index, def, cells, cursor);
    case T::ftWord: return std::make_unique<TWordField>(dataSet, index, def, cells, cursor);
    case T::ftAutoInc: return std::make_unique<TAutoIncField>(dataSet, index, def, cells, cursor);
    case T::ftLargeint: return std::make_unique<TLargeintField>(dataSet, index, def, cells, cursor);
    case T::ftBoolean: return std::make_unique<TBooleanField>(dataSet, index, def, cells, cursor);
    case T::ftFloat: return std::make_unique<TFloatField>(dataSet, index, def, cells, cursor);
    case T::ftCurrency: return std::make_unique<TCurrencyField>(dataSet, index, def, cells, cursor);
    case T::ftBCD: return std::make_unique<TBCDField>(dataSet, index, def, cells, cursor);
    case T::ftDate: return std::make_unique<TDateField>(dataSet, index, def, cells, cursor);
    case T::ftTime: return std::make_unique<TTimeField>(dataSet, index, def, cells, cursor);
    case T::ftDateTime: return std::make_unique<TDateTimeField>(dataSet, index, def, cells, cursor);
    case T::ftBlob: return std::make_unique<TBlobField>(dataSet, index, def, cells, cursor);
    case T::ftMemo: return std::make_unique<TMemoField>(dataSet, index, def, cells, cursor);
  }
  // Reached only for a value outside the enumeration, which StorageOf also treats as text.
  return std::make_unique<TStringField>(dataSet, index, def, cells, cursor);
}
