/*
 * Decides where groups begin and end by comparing an expression's value between records, and
 * prints the header and footer bands at those points. PrepareExpression has to compile the
 * expression before anything evaluates it. CheckGroupBreaks then leaves its answer in each group's
 * groupChanged_, the flag both printing walks act on. Groups run from outermost to innermost, so a
 * change in one also marks those after it. Repeating headers on a new page borrows the same flag,
 * which is why ReprintGroupHeaders leaves early while a change is marked.
 */
#include "engine/Groups.h"

#include "engine/Controllers.h"

bool SameGroupValue(const TVXEvResultRec& a, const TVXEvResultRec& b) {
  // The kind is tested before the value, so integer 1 and float 1.0 are different groups.
  if (a.ValueKind != b.ValueKind) return false;
  switch (a.ValueKind) {
    case TVXEvKind::evkInteger: return a.IntegerValue == b.IntegerValue;
    case TVXEvKind::evkFloat: return a.FloatValue == b.FloatValue;
    case TVXEvKind::evkString: return a.TextValue() == b.TextValue();
    case TVXEvKind::evkBoolean: return a.BooleanValue == b.BooleanValue;
    case TVXEvKind::evkError: return true;
  }
  return true;
}

// ---- TVXGroup

const TClassInfo& TVXGroup::StaticClass() {
  using G = TVXGroup;
  static const TClassInfo info(
      "TVXGroup", &TVXCustomBand::StaticClass(), ComponentFactory<TVXGroup>(),
      {props::String<G>("Expression", &G::Expression, &G::SetExpression),
       props::Component<G, TVXBand>("FooterBand", &G::FooterBand, &G::SetFooterBand),
       props::Component<G, TComponent>("Master", &G::Master, &G::SetMaster),
       props::Boolean<G>("ReprintOnNewPage", &G::ReprintOnNewPage, &G::SetReprintOnNewPage, false)});
  return info;
}

TVXGroup::TVXGroup(TComponent* owner) : TVXCustomBand(owner), evaluator_(std::make_unique<TVXEvaluator>()) {
  SetBandType(TVXBandType::rbGroupHeader);
}

TVXGroup::~TVXGroup() { Destroying(); }

void TVXGroup::SetFooterBand(TVXBand* band) {
  if (footerBand_ && footerBand_ != band) RemoveFreeNotification(footerBand_);
  footerBand_ = band;
  if (band) {
    band->SetBandType(TVXBandType::rbGroupFooter);
    FreeNotification(band);
  }
}

void TVXGroup::SetMaster(TComponent* master) {
  auto* band = dynamic_cast<TVXCustomBand*>(master);
  // A null master fails both casts and leaves here, so only Notification clears master_. A band
  // without a controller is refused too.
  if (!dynamic_cast<TVXReportServices*>(master) && !(band && band->BandController())) return;
  if (master_ && master_ != master) RemoveFreeNotification(master_);
  master_ = master;
  FreeNotification(master);
  // Bands are reordered only while the report is idle, so a running generation keeps its order.
  if (OwningReport() && ReportIdle() && !OwningReport()->ReportControl().IsDestroying()) {
    OwningReport()->RebuildBandOrder();
    OwningReport()->LayoutBands();
  }
}

void TVXGroup::SetParent(TWinControl* parent) {
  TVXCustomBand::SetParent(parent);
  // An explicit master survives a change of parent.
  if (!master_ && !IsDestroying())
    if (auto* report = dynamic_cast<TVXReportServices*>(Parent())) SetMaster(&report->ReportControl());
}

void TVXGroup::Notification(TComponent* component, TOperation operation) {
  TVXCustomBand::Notification(component, operation);
  if (operation != TOperation::Remove) return;
  // Two separate tests, since one component may be both footer and master.
  if (component == footerBand_) footerBand_ = nullptr;
  if (component == master_) master_ = nullptr;
}

void TVXGroup::PrepareExpression() {
  TVXReportServices* report = OwningReport();
  // Data sets and functions are handed over before Compile, which needs them to resolve names.
  evaluator_->AssignDataSets(report ? report->Run().RunDataSets.get() : nullptr);
  evaluator_->SetLocalEnvironment(report ? &report->Functions() : nullptr);
  evaluator_->Compile(expression_);
  valueKnown_ = false;
  headerPageNo_ = 1;
}

void TVXGroup::ReleaseExpression() { evaluator_->ReleaseCompiled(); }

void TVXGroup::CurrentValue(TVXEvResultRec& value) { evaluator_->ComputeResult(value); }

// Values A, A, B on three records set the flag to true, false, true; the first is marked without a
// comparison.
void TVXGroup::EvaluateBreak() {
  groupChanged_ = false;
  if (!valueKnown_) {
    MarkWithCurrentValue();
    return;
  }
  TVXEvResultRec value;
  CurrentValue(value);
  if (!SameGroupValue(value, lastValue_)) {
    groupChanged_ = true;
    lastValue_ = value;
  }
}

void TVXGroup::MarkWithCurrentValue() {
  CurrentValue(lastValue_);
  groupChanged_ = true;
  valueKnown_ = true;
}

void TVXGroup::PrintHeader() {
  if (TVXReportServices* report = OwningReport()) {
    report->OutputBand(this);
    groupOpen_ = true;
    // Read after the output, so a page started by printing the header counts as the header's page.
    headerPageNo_ = report->Run().PageCounter;
  }
}

void TVXGroup::PrintFooter() {
  if (footerBand_ && OwningReport()) OwningReport()->OutputBand(footerBand_);
  // The group closes even without a footer band, which stops CheckNewPageReprint from repeating
  // its header.
  groupOpen_ = false;
}

// With the header on page 3 and the counter at 4, the group is marked and 4 is remembered, so a
// second check on page 4 clears the flag.
void TVXGroup::CheckNewPageReprint() {
  const int page = OwningReport() ? OwningReport()->Run().PageCounter : 0;
  if (reprintOnNewPage_ && groupOpen_ && page != headerPageNo_) {
    groupChanged_ = true;
    headerPageNo_ = page;
  } else {
    groupChanged_ = false;
  }
}

// ---- the controller's group operations

void TVXCustomController::MarkGroupsFrom(std::size_t first) {
  const auto& groups = Groups();
  for (std::size_t i = first; i < groups.size(); ++i) groups[i]->MarkWithCurrentValue();
}

bool TVXCustomController::CheckGroupBreaks() {
  const auto& groups = Groups();
  for (std::size_t i = 0; i < groups.size(); ++i) {
    groups[i]->EvaluateBreak();
    if (groups[i]->GroupChanged()) {
      // If the second of three groups breaks, the third is marked without comparing: an equal
      // value under a new outer group still starts a new group.
      MarkGroupsFrom(i + 1);
      return true;
    }
  }
  return false;
}

void TVXCustomController::PrintChangedGroupHeaders() {
  // Walks a copy, so a change to the group list during printing cannot invalidate the loop.
  for (TVXGroup* g : std::vector<TVXGroup*>(Groups()))
    if (g->GroupChanged()) g->PrintHeader();
}

void TVXCustomController::PrintChangedGroupFooters() {
  const std::vector<TVXGroup*> groups = Groups();
  // Innermost footers come first, mirroring the order of the headers.
  for (auto it = groups.rbegin(); it != groups.rend(); ++it)
    if ((*it)->GroupChanged()) (*it)->PrintFooter();
}

void TVXCustomController::ReprintGroupHeaders() {
  const auto& groups = Groups();
  for (TVXGroup* g : groups)
    if (g->GroupChanged()) return;
  for (TVXCustomController* c : LeadingControllers()) c->ReprintGroupHeaders();
  bool marked = false;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    groups[i]->CheckNewPageReprint();
    if (groups[i]->GroupChanged()) {
      // Inner headers are repeated along with this one, whatever their own ReprintOnNewPage says.
      MarkGroupsFrom(i + 1);
      marked = true;
      break;
    }
  }
  if (marked) PrintChangedGroupHeaders();
  for (TVXCustomController* c : TrailingControllers()) c->ReprintGroupHeaders();
}
