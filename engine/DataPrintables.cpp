/*
 * Turns memo lines, data fields, expressions and system values into text just before the shared
 * label code prints it. For fields and expressions, BeginOutput binds to the data, PrintAt takes
 * the current value on each call, and EndOutput lets go and restores the design caption.
 * Expressions also gather aggregates between prints, through record notices from the report or
 * sub-detail they registered with. Each PrintAt ends in the label's own, which does the layout and
 * the drawing.
 */
#include "engine/DataPrintables.h"

#include "engine/ControllerBands.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Numbers.h"

namespace {

// The published settings every text printable shares, defaults as the label's.
template <class L>
std::vector<TPropInfo> LabelProperties(bool autoStretchAndWrap, bool onPrint) {
  // The last argument of each entry is the property's default, so it has to agree with the value a
  // new component starts with.
  std::vector<TPropInfo> list{
      props::Enum<L, TAlignment>("Alignment", AlignmentNames, &L::Alignment,
                                 [](L& l, TAlignment a) { l.SetAlignment(a); }, TAlignment::taLeftJustify),
      props::Boolean<L>("AlignToBand", &L::AlignToBand, &L::SetAlignToBand, false),
      props::Boolean<L>("AutoSize", &L::AutoSize, &L::SetAutoSize, true),
      props::Boolean<L>("Transparent", &L::Transparent, &L::SetTransparent, false)};
  // Left out for a class whose text is not meant to stretch or wrap, such as the system data text.
  if (autoStretchAndWrap) {
    list.push_back(props::Boolean<L>("AutoStretch", &L::AutoStretch, &L::SetAutoStretch, false));
    list.push_back(props::Boolean<L>("WordWrap", &L::WordWrap, &L::SetWordWrap, true));
  }
  if (onPrint) list.push_back(props::Event<TVXCustomLabel>("OnPrint", &TVXCustomLabel::OnPrint));
  return list;
}

// Takes the shared list by value and appends the class's own properties, which therefore come
// after the common ones.
template <class L>
std::vector<TPropInfo> With(std::vector<TPropInfo> list, std::initializer_list<TPropInfo> more) {
  list.insert(list.end(), more.begin(), more.end());
  return list;
}

}  // namespace

// ---- TVXMemo

const TClassInfo& TVXMemo::StaticClass() {
  using M = TVXMemo;
  // OnPrint is not offered here, in keeping with PrintAt, which keeps that event from running.
  static const TClassInfo info(
      "TVXMemo", &TVXCustomLabel::StaticClass(), ComponentFactory<TVXMemo>(),
      With<M>(LabelProperties<M>(true, false),
              {props::Object<M>("Lines", [](M& m) { return &m.Lines(); })}));
  return info;
}

// Copies the contents, so the caller keeps its own list. The lines are laid out again at once, but
// a repaint is asked for only outside of output.
void TVXMemo::SetLines(const TStringList& lines) {
  Lines().Assign(lines);
  FormatLines();
  if (!OutputActive()) Repaint();
}

void TVXMemo::PrintAt(int x, int y) {
  // An empty caption keeps OnPrint from running: a memo prints its lines as they are.
  SetCaption("");
  // The caption is put back on both ways out: a failed print must not leave the component without
  // its name on the form, and the exception still goes on to the caller.
  try {
    TVXCustomLabel::PrintAt(x, y);
  } catch (...) {
    SetCaption(Name());
    throw;
  }
  SetCaption(Name());
}

// ---- TVXDBText

bool FieldAlignmentMirrors(const TField* field, TAlignment alignment) {
  // Without a field only the alignment decides: left and right swap sides, centred text has no
  // other side to go to.
  if (!field) return alignment != TAlignment::taCenter;
  // With a field the type alone decides: numbers and dates keep their side in a right-to-left
  // layout, whatever alignment is set.
  switch (field->DataType()) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime:
    case TFieldType::ftAutoInc:
    case TFieldType::ftLargeint:  // a number like the others: SQLite's integer columns are of this class
      return false;
    default:
      return true;
  }
}

const TClassInfo& TVXDBText::StaticClass() {
  using D = TVXDBText;
  static const TClassInfo info(
      "TVXDBText", &TVXCustomLabel::StaticClass(), ComponentFactory<TVXDBText>(),
      With<D>(LabelProperties<D>(true, true),
              {props::Component<D, TDataSet>("DataSet", &D::DataSet, &D::SetDataSet),
               props::String<D>("DataField", &D::DataField, &D::SetDataField),
               props::String<D>("Mask", &D::Mask, &D::SetMask)}));
  return info;
}

TVXDBText::TVXDBText(TComponent* owner) : TVXCustomLabel(owner) {}

// Shows the field name as the caption, which is what stands on the form until a record supplies a
// value.
void TVXDBText::SetDataField(const std::string& v) {
  field_.SetDataField(v);
  SetCaption(v);
}

void TVXDBText::Notification(TComponent* component, TOperation operation) {
  TVXCustomLabel::Notification(component, operation);
  // The field link may hold the data set being freed, so it is told to drop it.
  if (operation == TOperation::Remove) field_.Forget(component);
}

void TVXDBText::BeginOutput() {
  TVXCustomLabel::BeginOutput();
  // The search is made once per run; a field that is not found here prints as blank for the whole
  // run, because PrintAt then does not ask for it.
  field_.Find();
  const TField* field = field_.SourceField();
  fieldFound_ = field != nullptr;
  isMemoField_ = dynamic_cast<const TBlobField*>(field) != nullptr;
  if (isMemoField_) SetOutputText("");
}

// The order of the tests matters. Blob fields go first because their text belongs in Lines() and
// not in the output text, and null is handled before any mask is applied.
void TVXDBText::FormatValue(const TField& field) {
  if (dynamic_cast<const TBlobField*>(&field)) {
    Lines().SetText(field.AsString());
    return;
  }
  if (field.IsNull()) {
    // Nothing, mask or not: a mask would make a 0 or the day 0 of a value that is not there.
    SetOutputText("");
  } else if (mask_.empty() || dynamic_cast<const TStringField*>(&field)) {
    // Text fields ignore the mask, which is a number or date format here.
    SetOutputText(field.DisplayText());
  } else if (dynamic_cast<const TIntegerField*>(&field)) {
    // With the mask 0.00 an integer 5 prints as 5.00.
    SetOutputText(FormatFloat(mask_, field.AsInteger()));
  } else if (dynamic_cast<const TLargeintField*>(&field)) {
    SetOutputText(FormatFloat(mask_, static_cast<long double>(field.AsLargeInt())));
  } else if (dynamic_cast<const TFloatField*>(&field) || dynamic_cast<const TBCDField*>(&field)) {
    SetOutputText(FormatFloat(mask_, field.AsFloat()));
  } else if (dynamic_cast<const TDateTimeField*>(&field)) {
    SetOutputText(FormatDateTime(mask_, field.AsDateTime()));
  } else {
    // A boolean and the like: a mask means nothing to them, and the text of the previous
    // record must not stand for this one.
    SetOutputText(field.DisplayText());
  }
}

void TVXDBText::PrintAt(int x, int y) {
  // Tested before the data is touched, so a printable that is not going to print neither reads nor
  // formats its field.
  if (!WillPrint()) return;
  // Asked for at each print and not kept from BeginOutput: a query that is closed and reopened
  // between master records has new field objects, and an old pointer would dangle.
  TField* field = fieldFound_ ? field_.Current() : nullptr;
  // The field made anew by a reopen may be of another class.
  isMemoField_ = dynamic_cast<const TBlobField*>(field) != nullptr;
  if (!field) {
    SetOutputText("");
  } else {
    // A value that cannot be read or formatted prints as blank and the report goes on. The lines
    // of a memo field are cleared as well, since they could still hold the previous record's text.
    // Exceptions not derived from std::exception pass through.
    try {
      FormatValue(*field);
    } catch (const std::exception&) {
      SetOutputText("");
      if (isMemoField_) Lines().Clear();
    }
  }
  // The value of a memo field is in Lines() by now, so no other text may stand in its place.
  if (isMemoField_) SetOutputText("");
  TVXCustomLabel::PrintAt(x, y);
}

// Lets go of the field before the label ends its output, then shows the field name again, or the
// component's name if no field is set.
void TVXDBText::EndOutput() {
  field_.Release();
  TVXCustomLabel::EndOutput();
  SetCaption(DataField().empty() ? Name() : DataField());
}

// Both must agree: the layout has to run right to left and the field's type has to allow the swap.
bool TVXDBText::UseRightToLeftAlignment() const {
  return TVXCustomLabel::UseRightToLeftAlignment() && FieldAlignmentMirrors(SourceField(), Alignment());
}

// ---- TVXExpr

namespace {
constexpr const char* kNone = "none";
}

const TClassInfo& TVXExpr::StaticClass() {
  using E = TVXExpr;
  static const TClassInfo info(
      "TVXExpr", &TVXCustomLabel::StaticClass(), ComponentFactory<TVXExpr>(),
      With<E>(LabelProperties<E>(true, true),
              {props::String<E>("Expression", &E::Expression, &E::SetExpression),
               props::String<E>("Mask", &E::Mask, &E::SetMask),
               props::Component<E, TComponent>("Master", &E::Master, &E::SetMaster),
               props::Boolean<E>("ResetAfterPrint", &E::ResetAfterPrint, &E::SetResetAfterPrint, false)}));
  return info;
}

// The evaluator belongs to this object and lives as long as it does; BeginOutput and EndOutput
// only fill and empty it. Setting the expression here gives a new component its (none) caption.
TVXExpr::TVXExpr(TComponent* owner) : TVXCustomLabel(owner), evaluator_(std::make_unique<TVXEvaluator>()) {
  SetExpression("");
}

// Called while the evaluator and the other members still exist, which is no longer so in the base
// destructor.
TVXExpr::~TVXExpr() { Destroying(); }

void TVXExpr::SetExpression(const std::string& v) {
  expression_ = v;
  SetCaption(v.empty() ? std::string("(") + kNone + ")" : v);
}

void TVXExpr::SetMask(const std::string& v) {
  mask_ = v;
  // Goes through SetExpression only to refresh the caption. It passes the member itself, and
  // assigning a string to itself leaves it unchanged.
  SetExpression(expression_);
}

// Takes any component; its type matters only in BeginOutput, where a report or a sub-detail
// receives the registration.
void TVXExpr::SetMaster(TComponent* master) {
  if (master_ && master_ != master) RemoveFreeNotification(master_);
  master_ = master;
  if (master) FreeNotification(master);
}

void TVXExpr::Notification(TComponent* component, TOperation operation) {
  TVXCustomLabel::Notification(component, operation);
  if (operation == TOperation::Remove && component == master_) master_ = nullptr;
}

void TVXExpr::ResetValue() { evaluator_->ResetAggregates(); }

void TVXExpr::BeginOutput() {
  TVXCustomLabel::BeginOutput();
  TVXReportServices* report = OwningReport();
  // The data sets and the environment must be in place before Compile, which resolves the names in
  // the expression against them. The list is filled when the controllers are linked, so that has
  // to happen before output begins.
  evaluator_->AssignDataSets(report ? report->Run().RunDataSets.get() : nullptr);
  evaluator_->SetLocalEnvironment(report ? &report->Functions() : nullptr);
  evaluator_->Compile(expression_);
  // An explicit Master is used whether or not the expression has aggregates. Without one, the
  // report gets the registration only for an expression that needs record notices. Controllers
  // empty their client lists in PrepareRun, so this has to run after it.
  if (master_) {
    if (auto* masterReport = dynamic_cast<TVXReportServices*>(master_))
      masterReport->AddAggregateClient(this);
    else if (auto* subDetail = dynamic_cast<TVXSubDetail*>(master_))
      AddSubDetailAggregateClient(*subDetail, this);
  } else if (report && evaluator_->HasAggregates()) {
    report->AddAggregateClient(this);
  }
  // Each run starts its aggregates afresh, with nothing carried over from the previous one.
  ResetValue();
}

void TVXExpr::ReportNotify(TObject* sender, int operation) {
  TVXCustomLabel::ReportNotify(sender, operation);
  // Other notices do not count as records. The compiled test covers a notice that arrives before
  // BeginOutput or after EndOutput, when there is no expression to accumulate.
  if (operation == kNotifyRecord && evaluator_->IsCompiled()) evaluator_->AccumulateAggregates();
}

void TVXExpr::PrintAt(int x, int y) {
  if (!WillPrint()) return;
  // A continuation prints the rest of the text it began with: computing again would print
  // the rest of another value (and, with ResetAfterPrint, a reset one).
  if (OutputComplete()) {
    TVXEvResultRec value;
    evaluator_->ComputeResult(value);
    switch (value.ValueKind) {
      case TVXEvKind::evkInteger:
        // Without a mask the decimal digits, as the general format gives a 32-bit integer
        // and without cutting a 64-bit one to 15 digits.
        SetOutputText(mask_.empty() ? IntToStr(value.IntegerValue)
                                    : FormatFloat(mask_, static_cast<long double>(value.IntegerValue)));
        break;
      case TVXEvKind::evkFloat: SetOutputText(FormatFloat(mask_, value.FloatValue)); break;
      case TVXEvKind::evkString:
      // An error prints its message in place of a value, so a faulty expression shows up on the
      // page and does not stop the run.
      case TVXEvKind::evkError: SetOutputText(std::string(value.TextValue())); break;
      // These words are fixed: neither the mask nor the system's language changes them.
      case TVXEvKind::evkBoolean: SetOutputText(value.BooleanValue ? "True" : "False"); break;
    }
  }
  TVXCustomLabel::PrintAt(x, y);
  // Waits until the whole text is out, so a value continued on the next page is reset only after
  // its last part. With records of 10 and 20 a sum prints 30, and if the next record is 5 it then
  // prints 5.
  if (resetAfterPrint_ && OutputComplete()) ResetValue();
}

void TVXExpr::EndOutput() {
  // Detaches the data sets and drops the compiled form, so that nothing in the evaluator points
  // into a finished run; the next BeginOutput compiles again.
  evaluator_->AssignDataSets(nullptr);
  evaluator_->ReleaseCompiled();
  TVXCustomLabel::EndOutput();
  // Brings back the caption shown on the form, which is the expression or (none).
  SetExpression(expression_);
}

// ---- TVXSysData

const TEnumInfo SysDataTypeNames{{"vxsTime", "vxsDate", "vxsDateTime", "vxsPageNumber", "vxsReportTitle",
                                  "vxsDetailCount", "vxsDetailNo"}};

const char* SysDataDesignName(TVXSysDataType data) {
  // Indexed by the enum's value, so the names must stand in the order of TVXSysDataType. The
  // assertion below checks only their number, not their order.
  static const char* const names[] = {"Time", "Date", "Date/Time", "Page#", "Report title", "Detail count", "Detail no"};
  static_assert(std::size(names) == static_cast<std::size_t>(TVXSysDataType::vxsDetailNo) + 1);
  // The cast turns a negative value into a very large index, so the single test on the next line
  // covers both ends of the range.
  const auto i = static_cast<std::size_t>(data);
  return i < std::size(names) ? names[i] : "";
}

const TClassInfo& TVXSysData::StaticClass() {
  using S = TVXSysData;
  // Made without AutoStretch and WordWrap, unlike the other text printables here.
  static const TClassInfo info(
      "TVXSysData", &TVXCustomLabel::StaticClass(), ComponentFactory<TVXSysData>(),
      With<S>(LabelProperties<S>(false, true),
              {props::Enum<S, TVXSysDataType>("Data", SysDataTypeNames, &S::Data, &S::SetData,
                                              TVXSysDataType::vxsTime),
               props::String<S>("Text", &S::Text, &S::SetText)}));
  return info;
}

// Sets the caption at once, so that a new component already shows which kind of data it stands
// for.
TVXSysData::TVXSysData(TComponent* owner) : TVXCustomLabel(owner) { ShowDesignCaption(); }

void TVXSysData::SetData(TVXSysDataType v) {
  data_ = v;
  ShowDesignCaption();
}

void TVXSysData::SetText(const std::string& v) {
  text_ = v;
  ShowDesignCaption();
}

// Puts the fixed text before the name of the data in brackets: the text Page and the type
// vxsPageNumber give Page(Page#).
void TVXSysData::ShowDesignCaption() { SetCaption(text_ + "(" + SysDataDesignName(data_) + ")"); }

void TVXSysData::PrintAt(int x, int y) {
  TVXReportServices* report = OwningReport();
  // Computed at every print and not once per run, so the clock, the page number and the record
  // number are those of the moment the band is printed. The fixed text stands in front of the
  // value.
  switch (data_) {
    case TVXSysDataType::vxsTime: SetCaption(text_ + FormatDateTime("t", Time())); break;
    case TVXSysDataType::vxsDate: SetCaption(text_ + FormatDateTime("c", Date())); break;
    case TVXSysDataType::vxsDateTime: SetCaption(text_ + FormatDateTime("c", Now())); break;
    case TVXSysDataType::vxsPageNumber:
      // Without a report the page number is given as 0, while the two detail numbers below leave
      // the caption as it was.
      SetCaption(text_ + std::to_string(report ? report->Run().PageCounter : 0));
      break;
    case TVXSysDataType::vxsReportTitle: SetCaption(text_ + (report ? report->ReportTitle() : std::string())); break;
    case TVXSysDataType::vxsDetailCount:
      if (report) SetCaption(text_ + std::to_string(report->ProgressRecordCount()));
      break;
    case TVXSysDataType::vxsDetailNo:
      if (report) SetCaption(text_ + std::to_string(report->CurrentDetailNumber()));
      break;
  }
  TVXCustomLabel::PrintAt(x, y);
}
