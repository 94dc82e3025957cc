#pragma once
// The group band: prints itself as a header whenever the value of its expression changes
// from one record to the next, and its FooterBand after the last record of each group.
// Groups hang under a report or a controller band through Master and are collected, in
// component order, into that master's controller; the first group is the outermost.
//
// Use TVXGroup with an Expression over the report's data sets and functions; for a header
// that prints once per record use a detail band instead. A group placed on a report without
// a Master takes that report. The expression is compiled by the controller's PrepareRun at
// the start of every run, and evaluated on the generation's thread.
#include <memory>
#include <string>

#include "engine/Bands.h"
#include "expr/VXExpr.h"

class TVXGroup : public TVXCustomBand {
 public:
  explicit TVXGroup(TComponent* owner);
  ~TVXGroup() override;
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  const std::string& Expression() const { return expression_; }
  // Takes effect at the next run.
  void SetExpression(const std::string& v) { expression_ = v; }
  TVXBand* FooterBand() const { return footerBand_; }
  // The band becomes a group footer.
  void SetFooterBand(TVXBand* band);
  TComponent* Master() const { return master_; }
  // Only a report or a controller band is taken; anything else, none included, is ignored.
  void SetMaster(TComponent* master);
  bool ReprintOnNewPage() const { return reprintOnNewPage_; }
  void SetReprintOnNewPage(bool v) { reprintOnNewPage_ = v; }

  // ---- the run
  bool GroupChanged() const { return groupChanged_; }
  void SetGroupChanged(bool v) { groupChanged_ = v; }
  const TVXEvResultRec& LastValue() const { return lastValue_; }
  bool GroupOpen() const { return groupOpen_; }
  int HeaderPageNo() const { return headerPageNo_; }
  TVXEvaluator& Evaluator() { return *evaluator_; }

  void PrepareExpression();
  void ReleaseExpression();
  // Every walk starts without a value: the first record breaks.
  void ForgetValue() { valueKnown_ = false; }
  // Compares the value of the current record with the last one and sets GroupChanged.
  void EvaluateBreak();
  // Takes the current value as the last one and marks the group, without comparing.
  void MarkWithCurrentValue();
  void PrintHeader();
  void PrintFooter();
  void CheckNewPageReprint();

  void SetParent(TWinControl* parent) override;
  void Notification(TComponent* component, TOperation operation) override;

 private:
  void CurrentValue(TVXEvResultRec& value);

  std::unique_ptr<TVXEvaluator> evaluator_;
  std::string expression_;
  TVXBand* footerBand_ = nullptr;
  TComponent* master_ = nullptr;
  bool groupChanged_ = false;
  bool reprintOnNewPage_ = false;
  TVXEvResultRec lastValue_;
  bool valueKnown_ = false;
  bool groupOpen_ = false;
  int headerPageNo_ = 1;
};

// Whether two values count as the same group value: of one kind and equal (64-bit floats,
// strings byte for byte); two errors are always the same.
bool SameGroupValue(const TVXEvResultRec& a, const TVXEvResultRec& b);
