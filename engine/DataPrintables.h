#pragma once
// The text printables whose text comes from somewhere at each print: TVXMemo prints its
// Lines; TVXDBText the current value of a data-set field, formatted by the field's class
// and an optional Mask; TVXExpr the value of a report expression, and takes part in
// aggregation (sums, counts over the records of a controller); TVXSysData the time, date,
// page number, report title or record counters after a prefix. Wrapping, stretching,
// drawing and export are TVXCustomLabel's (Text.h).
//
// Use TVXLabel (Text.h) for a fixed text. Place these on a band (or the report) before a
// run; a TVXExpr with a Master registers with that report or sub-detail at BeginOutput.
//
// Threads: BeginOutput, PrintAt, ReportNotify and EndOutput run on the thread that runs
// the generation, which reads the data set, evaluates the expressions and runs OnPrint.
// Setters belong to the user-interface thread while the report is idle.
#include <memory>
#include <string>

#include "engine/FieldLink.h"
#include "engine/Text.h"
#include "expr/VXExpr.h"

class TDataSet;
class TField;

// Prints its Lines, never a caption: OnPrint is not called, and after a print the caption
// shows the component's name again.
class TVXMemo : public TVXCustomLabel {
 public:
  explicit TVXMemo(TComponent* owner) : TVXCustomLabel(owner) {}
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  void SetLines(const TStringList& lines);
  void PrintAt(int x, int y) override;
  bool FormatsFromCaption() const override { return false; }
};

// Whether a right-to-left data field swaps left and right: never for numbers, dates and
// times (and auto-increment), always for texts, booleans, blobs and the rest; without a
// field, unless the alignment is centred.
bool FieldAlignmentMirrors(const TField* field, TAlignment alignment);

// The value of DataField in DataSet for the current record. Without a Mask the field's
// display text; with one, integers and floats through FormatFloat, dates and times through
// FormatDateTime; any other field (a string, a boolean, a large integer) its display text.
// A memo or blob field fills Lines and wraps like a memo. A missing data set or field, or a
// value whose reading raises, prints empty text and the run goes on.
class TVXDBText : public TVXCustomLabel {
 public:
  explicit TVXDBText(TComponent* owner);
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  TDataSet* DataSet() const { return field_.DataSet(); }
  void SetDataSet(TDataSet* dataSet) { field_.SetDataSet(dataSet); }
  const std::string& DataField() const { return field_.DataField(); }
  // The design view shows the field's name.
  void SetDataField(const std::string& v);
  const std::string& Mask() const { return mask_; }
  void SetMask(const std::string& v) { mask_ = v; }
  TField* SourceField() const { return field_.SourceField(); }
  int FieldIndex() const { return field_.FieldIndex(); }
  bool FieldFound() const { return fieldFound_; }
  bool IsMemoField() const { return isMemoField_; }

  void BeginOutput() override;
  void PrintAt(int x, int y) override;
  // The caption shows DataField again (the name when DataField is empty, which stays so).
  void EndOutput() override;
  bool FormatsFromCaption() const override { return !isMemoField_; }
  bool UseRightToLeftAlignment() const override;
  void Notification(TComponent* component, TOperation operation) override;

 private:
  void FormatValue(const TField& field);

  TVXFieldLink field_{*this};
  bool fieldFound_ = false;
  std::string mask_;
  bool isMemoField_ = false;
};

// The value of Expression, compiled at every BeginOutput against the run's data sets and
// the report's Functions. Aggregates grow with every record of the controller it is
// registered with: its Master's (a report or a sub-detail band), or, without a Master,
// the report's when the expression holds an aggregate. ResetAfterPrint starts them again
// after each complete print.
class TVXExpr : public TVXCustomLabel {
 public:
  explicit TVXExpr(TComponent* owner);
  ~TVXExpr() override;
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  const std::string& Expression() const { return expression_; }
  // The caption shows the expression, "(none)" when it is empty.
  void SetExpression(const std::string& v);
  const std::string& Mask() const { return mask_; }
  void SetMask(const std::string& v);
  TComponent* Master() const { return master_; }
  // The report or sub-detail band whose records drive the aggregates (free notification:
  // one that goes leaves none).
  void SetMaster(TComponent* master);
  bool ResetAfterPrint() const { return resetAfterPrint_; }
  void SetResetAfterPrint(bool v) { resetAfterPrint_ = v; }
  TVXEvaluator& Evaluator() { return *evaluator_; }

  void ResetValue();
  void BeginOutput() override;
  // A continuation (OutputComplete false on entry) prints the rest of the text it began
  // with, without computing again; ResetAfterPrint resets once the text is complete.
  void PrintAt(int x, int y) override;
  void ReportNotify(TObject* sender, int operation) override;
  void EndOutput() override;
  void Notification(TComponent* component, TOperation operation) override;

 private:
  std::unique_ptr<TVXEvaluator> evaluator_;
  std::string expression_;
  std::string mask_;
  TComponent* master_ = nullptr;
  bool resetAfterPrint_ = false;
};

enum class TVXSysDataType {
  vxsTime, vxsDate, vxsDateTime, vxsPageNumber, vxsReportTitle, vxsDetailCount, vxsDetailNo
};
extern const TEnumInfo SysDataTypeNames;
// "Time", "Date", "Date/Time", "Page#", "Report title", "Detail count", "Detail no".
const char* SysDataDesignName(TVXSysDataType data);

// Text followed by the system value of Data at each print; the design view shows Text and
// the kind's name in parentheses. After a run the caption keeps the last value printed.
class TVXSysData : public TVXCustomLabel {
 public:
  explicit TVXSysData(TComponent* owner);
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  TVXSysDataType Data() const { return data_; }
  void SetData(TVXSysDataType v);
  const std::string& Text() const { return text_; }
  void SetText(const std::string& v);

  void PrintAt(int x, int y) override;

 private:
  void ShowDesignCaption();

  TVXSysDataType data_ = TVXSysDataType::vxsTime;
  std::string text_;
};
