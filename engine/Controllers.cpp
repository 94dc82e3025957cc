/*
 * Walks the records of a data set, or the turns an event handler grants, and sends the bands of
 * each record to the report in print order. LinkDependents rebuilds the tree of dependents and
 * groups and publishes the open data sets, PrepareRun readies that tree, Run walks it and
 * FinishRun releases the group expressions; each step relies on the one before. Dependents run
 * inside their master's loop, before or after its detail band, so a nested controller makes a full
 * walk for each master record. The lists hold plain pointers, which Notification clears when a
 * component goes away.
 */
#include "engine/Controllers.h"

#include <algorithm>
#include <cstdint>

#include "engine/Bands.h"
#include "engine/Groups.h"
#include "engine/Printables.h"
#include "output/Printer.h"
#include "platform/data/Table.h"
#include "platform/forms/Application.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/DateTime.h"

// A null pointer counts as closed, so callers can pass a data set that was never assigned.
bool DataSetIsOpen(const TDataSet* dataSet) { return dataSet && dataSet->Active(); }

// ---- TVXCustomController

const TClassInfo& TVXCustomController::StaticClass() {
  // Built on the first call, which builds the parent's entry first, so the start-up order of the
  // program's source files does not matter.
  static const TClassInfo info("TVXCustomController", &TComponent::StaticClass(), nullptr);
  return info;
}

// The base gets no owner, so no component list holds the controller: ScanForDependents reaches a
// band's controller through BandController(). The anchor starts as the controller itself, and
// LinkDependents treats that case apart.
TVXCustomController::TVXCustomController(TComponent* creator, TVXReportServices* report)
    : TComponent(nullptr), creator_(creator), anchor_(this), owningReport_(report) {}

// Called here because the members of this class still exist; by the time the base destructor runs
// they are gone.
TVXCustomController::~TVXCustomController() { Destroying(); }

// Either flag is enough to stop. Without a report there is nothing to ask, and the answer is no.
bool TVXCustomController::Cancelled() const {
  if (!owningReport_) return false;
  const TVXPrinter* printer = owningReport_->PrinterObject();
  return owningReport_->Run().CancelRequested.load() || (printer && printer->CancelRequested());
}

void TVXCustomController::AssignMaster(TComponent* component) {
  if (master_ && master_ != component) RemoveFreeNotification(master_);
  if (!component) {
    master_ = nullptr;
    return;
  }
  auto* band = dynamic_cast<TVXCustomBand*>(component);
  // A band qualifies only when it has a controller of its own, and a controller cannot become its
  // own master, which would make it its own dependent.
  const bool accepted = dynamic_cast<TVXReportServices*>(component) ||
                        (dynamic_cast<TVXCustomController*>(component) && component != this) ||
                        (band && band->BandController());
  if (!accepted) return;
  master_ = component;
  // Asks to be told when the master is freed; Notification then clears master_ instead of leaving
  // a dangling pointer.
  FreeNotification(component);
}

void TVXCustomController::NotifyAggregateClients(int code) {
  for (TVXPrintable* p : aggregateClients_) p->ReportNotify(this, code);
}

void TVXCustomController::CurrentVariableValue(TVXEvResultRec& value) { value = TVXEvResultRec::Error(""); }

void TVXCustomController::LinkDependents() {
  if (IsDestroying()) return;
  // The lists are rebuilt from nothing, so linking again at the next run does not enter a
  // dependent twice.
  leading_.clear();
  trailing_.clear();
  groups_.clear();
  if (anchor_) {
    // Dependents may sit beside the anchor or inside it, so both its owner's components and its
    // own are scanned. A controller that is its own anchor has no owner, and its creator takes
    // that place. A component has one owner, so the two scans do not find the same one twice.
    TComponent* first = dynamic_cast<TVXCustomController*>(anchor_) ? creator_ : anchor_->Owner();
    if (first && first != anchor_) ScanForDependents(first);
    ScanForDependents(anchor_);
  }
  // Comes after the scans, which link the dependents recursively: the data sets of the dependents
  // are therefore published before the one of their master.
  PublishDataSets();
}

void TVXCustomController::ScanForDependents(TComponent* owner) {
  // Loops over a copy, so that a change to the component list during the nested calls cannot
  // invalidate the iteration.
  for (TComponent* c : std::vector<TComponent*>(owner->Components())) {
    TVXCustomController* dependent = dynamic_cast<TVXCustomController*>(c);
    if (!dependent)
      if (auto* band = dynamic_cast<TVXCustomBand*>(c)) dependent = band->BandController();
    if (dependent && dependent != this) {
      // The match is against the anchor, not this controller: others name the report or band as
      // their Master, and the controller behind it takes them in.
      if (dependent->Master() && dependent->Master() == anchor_) {
        // The report must be set before the nested LinkDependents, which hands it on to deeper
        // levels and publishes data sets through it.
        dependent->SetOwningReport(owningReport_);
        (dependent->PrintBefore() ? leading_ : trailing_).push_back(dependent);
        dependent->LinkDependents();
      }
      continue;
    }
    if (auto* group = dynamic_cast<TVXGroup*>(c); group && group->Master() == anchor_ && !group->IsDestroying()) {
      groups_.push_back(group);
      group->AttachReport(owningReport_);
    }
  }
}

// The base has no records of its own: it can only give its dependents one turn, and only when
// printing of an empty source is wanted.
void TVXCustomController::Run() {
  if (PrintIfEmpty()) RunEmpty();
}

void TVXCustomController::PrepareRun() {
  // Clients register anew for each run. One that registers before this call is dropped, so
  // printables must do so after the tree is prepared.
  aggregateClients_.clear();
  for (TVXCustomController* c : leading_) c->PrepareRun();
  for (TVXCustomController* c : trailing_) c->PrepareRun();
  for (TVXGroup* g : groups_) g->PrepareExpression();
  // Looks up the entry named after the creator once per run; RefreshVariable then writes through
  // this pointer. It stays null without a report or a creator.
  variableElement_ = owningReport_ && creator_ ? owningReport_->Functions().FindConstantElement(creator_->Name()) : nullptr;
}

void TVXCustomController::FinishRun() {
  for (TVXCustomController* c : leading_) c->FinishRun();
  for (TVXCustomController* c : trailing_) c->FinishRun();
  for (TVXGroup* g : groups_) g->ReleaseExpression();
}

void TVXCustomController::RunTrailingControllers() {
  for (TVXCustomController* c : trailing_) c->Run();
}

void TVXCustomController::RunLeadingControllers() {
  for (TVXCustomController* c : leading_) c->Run();
}

void TVXCustomController::RunEmpty() {
  RunLeadingControllers();
  RunTrailingControllers();
}

// Asks the virtual CurrentVariableValue, so a derived controller only has to supply the value and
// not the storing.
void TVXCustomController::RefreshVariable() {
  TVXEvResultRec value;
  CurrentVariableValue(value);
  TVXEvEnvironment::StoreConstant(variableElement_, value);
}

void TVXCustomController::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation != TOperation::Remove) return;
  if (component == master_) master_ = nullptr;
  // Only addresses are compared, with no cast on the component, because it may already be partly
  // destroyed.
  auto drop = [component](auto& list) { std::erase(list, component); };
  drop(leading_);
  drop(trailing_);
  std::erase(groups_, component);
  std::erase(aggregateClients_, component);
}

// ---- TVXController

const TClassInfo& TVXController::StaticClass() {
  static const TClassInfo info("TVXController", &TVXCustomController::StaticClass(), nullptr);
  return info;
}

void TVXController::AttachDataSet(TDataSet* dataSet) {
  // The old data set is let go only when it really changes; assigning the same one again keeps the
  // notification.
  if (dataSet_ && dataSet_ != dataSet) RemoveFreeNotification(dataSet_);
  dataSet_ = dataSet;
  if (dataSet) FreeNotification(dataSet);
}

// One band may fill several roles. The field is changed first, so the test below sees the new
// state: when a band is both header and footer and the header is replaced, footerBand_ still
// equals the old band and its notification stays.
void TVXController::WatchBand(TVXCustomBand*& field, TVXCustomBand* band) {
  TVXCustomBand* old = field;
  field = band;
  if (old && old != detailBand_ && old != headerBand_ && old != footerBand_) RemoveFreeNotification(old);
  if (band) FreeNotification(band);
}

void TVXController::SetDetailBand(TVXCustomBand* band) { WatchBand(detailBand_, band); }
void TVXController::SetHeaderBand(TVXCustomBand* band) { WatchBand(headerBand_, band); }
void TVXController::SetFooterBand(TVXCustomBand* band) { WatchBand(footerBand_, band); }

void TVXController::Notification(TComponent* component, TOperation operation) {
  TVXCustomController::Notification(component, operation);
  if (operation != TOperation::Remove) return;
  // Each field is tested on its own, since the same band may stand in more than one of them.
  if (component == headerBand_) headerBand_ = nullptr;
  if (component == detailBand_) detailBand_ = nullptr;
  if (component == footerBand_) footerBand_ = nullptr;
  if (component == dataSet_) dataSet_ = nullptr;
}

void TVXController::PublishDataSets() {
  TVXReportServices* report = OwningReport();
  if (report && report->Run().RunDataSets && DataSetIsOpen(dataSet_)) report->Run().RunDataSets->push_back(dataSet_);
}

void TVXController::PrepareRun() {
  TVXCustomController::PrepareRun();
  // Decided anew for each run: the flag is set only when the data set is a query with at least one
  // parameter named in the report's environment. Run closes and reopens the query only then.
  fillQueryParams_ = false;
  auto* query = dynamic_cast<TQuery*>(dataSet_);
  if (!query || !OwningReport()) return;
  TVXEvEnvironment& functions = OwningReport()->Functions();
  TParams& params = query->Params();
  for (int i = 0; i < params.Count(); ++i)
    if (functions.IndexOf(AnsiUpperCase(params.Items(i).Name())) >= 0) fillQueryParams_ = true;
}

// Prints the frame once without touching the data set, the record number or the groups.
void TVXController::RunEmpty() {
  TVXReportServices* report = OwningReport();
  if (!report) return;
  if (headerBand_) report->OutputBand(headerBand_);
  RunLeadingControllers();
  if (detailBand_) report->OutputBand(detailBand_);
  RunTrailingControllers();
  if (footerBand_) report->OutputBand(footerBand_);
}

void TVXController::CollectBands() {
  TVXReportServices* report = OwningReport();
  if (!report) return;
  // Follows the order in which Run prints. Group footers are taken in reverse, so that groups
  // nest: with groups A and B the order is A, B, detail, B's footer, A's footer.
  report->AppendBandChain(headerBand_);
  for (TVXGroup* g : Groups()) report->AppendBandChain(g);
  for (TVXCustomController* c : LeadingControllers()) c->CollectBands();
  report->AppendBandChain(detailBand_);
  for (TVXCustomController* c : TrailingControllers()) c->CollectBands();
  for (auto it = Groups().rbegin(); it != Groups().rend(); ++it) report->AppendBandChain((*it)->FooterBand());
  report->AppendBandChain(footerBand_);
}

// Swaps the marks left by the last break check, so that groups already closed by it are not closed
// again. If only the second of two groups broke, its footer is out and the swap leaves the first
// one marked.
void TVXController::InvertGroupBreakFlags() {
  for (TVXGroup* g : Groups()) g->SetGroupChanged(!g->GroupChanged());
}

int RunProgressPercent(std::int64_t detailNo, std::int64_t recordCount) {
  if (recordCount < 1) return -1;
  // The division drops the fraction and the clamp covers a count that was too low: record 7 of 200
  // gives 3, and record 5 of a supposed 3 gives 166, held at 100.
  return static_cast<int>(std::clamp<std::int64_t>(detailNo * 100 / recordCount, 0, 100));
}

void TVXController::AnnounceProgress(std::int64_t recordCount) {
  const int percent = RunProgressPercent(detailNo_, recordCount);
  if (percent < 0) return;
  TVXPrinter* printer = OwningReport()->PrinterObject();
  // Announces only a changed percentage. With 1000 records, records 1 to 9 give 0, which equals
  // the starting value, and record 10 is the first to be announced, as 1.
  if (percent == announced_) return;
  announced_ = percent;
  if (printer) printer->AnnounceProgress(percent);
}

void TVXController::Run() {
  // Done before every walk, so that a nested controller does not compare its first record with the
  // last one of its previous walk.
  for (TVXGroup* g : Groups()) g->ForgetValue();
  TVXReportServices* report = OwningReport();
  const bool hasDataSet = DataSetIsOpen(dataSet_);
  if ((!hasDataSet && !OnNeedData) || !report) {
    if (PrintIfEmpty()) RunEmpty();
    return;
  }
  TVXRunState& run = report->Run();
  std::int64_t recordCount = 1;
  bool more = true;
  if (hasDataSet) {
    // Has to come before First, because filling closes and reopens the query. A dependent query is
    // thus refilled for each master record, from the values the environment has at that moment.
    if (fillQueryParams_)
      if (auto* query = dynamic_cast<TQuery*>(dataSet_)) FillQueryParameters(*query, report->Functions());
    dataSet_->First();
    more = !dataSet_->Eof();
    recordCount = report->ProgressRecordCount();
    if (!more && PrintIfEmpty()) RunEmpty();
  } else {
    // more is still true here, so a handler that leaves it alone gets a first record.
    OnNeedData(Anchor(), more);
  }
  detailNo_ = 0;
  announced_ = 0;  // a run starts at 0 percent
  // Set before any band is output, and also when there are no records.
  if (detailBand_) detailBand_->SetAggregateController(this);
  if (!more) return;

  // Pending messages are handled first, so that a cancel request among them is seen by the test
  // that follows. A cancelled walk returns at once, without group footers or the footer band.
  TApplication::Instance().ProcessMessages();
  if (Cancelled()) return;
  const bool anchoredToReport = dynamic_cast<TVXReportServices*>(Anchor()) != nullptr;
  if (headerBand_) {
    report->OutputBand(headerBand_);
    if (anchoredToReport) run.SkipNextPageBreak = true;
  }
  // Only the report's main controller prints the column header here, and only while the run is at
  // its first page or before it.
  if (anchoredToReport && run.PageCounter <= 1)
    if (TVXCustomBand* columnHeader = report->BandAt(3); columnHeader && columnHeader->Enabled()) {
      report->OutputBand(columnHeader);
      run.SkipNextPageBreak = true;
    }
  // Makes the first check on the first record, so that the loop finds the group marks set when it
  // prints headers.
  CheckGroupBreaks();
  // Just the walk over the report's own data set moves the progress; a nested walk over another
  // one would make it jump back and forth.
  const bool announces = hasDataSet && report->ReportDataSet() == dataSet_;
  while (more) {
    TApplication::Instance().ProcessMessages();
    if (Cancelled()) return;
    ++detailNo_;
    PrintChangedGroupHeaders();
    RunLeadingControllers();
    report->OutputBand(detailBand_);
    RunTrailingControllers();
    bool atEnd = false;
    if (hasDataSet) {
      dataSet_->Next();
      more = !dataSet_->Eof();
      atEnd = !more;
    } else {
      // Reset before each further call: the handler must set it to true for every extra record,
      // and one that does nothing ends the walk.
      more = false;
      OnNeedData(Anchor(), more);
    }
    if (CheckGroupBreaks()) {
      // The footers see the last record of the finished group. After the last record the
      // cursor still stands on it: moving back would show them the one before.
      const bool step = hasDataSet && !atEnd;
      // If the group changes at record 4, the cursor is already there: it goes back to 3 for the
      // footers and forward to 4 again for the next turn.
      if (step) dataSet_->Prior();
      PrintChangedGroupFooters();
      if (step) dataSet_->Next();
    }
    if (announces) AnnounceProgress(recordCount);
  }
  // The groups still open after the last record are closed before the footer band.
  InvertGroupBreakFlags();
  PrintChangedGroupFooters();
  if (footerBand_) {
    // The footer needs a page to stand on, and with a page count of 0 none has been started.
    if (run.PageCounter == 0) report->StartPage();
    report->OutputBand(footerBand_);
  }
}

// ---- query parameters

void FillQueryParameters(TQuery& query, TVXEvEnvironment& environment) {
  // Closed before the values change, so that the query opened below runs with the new ones.
  query.Close();
  TParams& params = query.Params();
  for (int i = 0; i < params.Count(); ++i) {
    TParam& p = params.Items(i);
    if (environment.IndexOf(p.Name()) < 0) continue;
    TVXEvResultRec v;
    environment.FunctionResult(p.Name(), v);
    const std::string text(v.TextValue());
    // The kind must match exactly and nothing is converted between numbers: an integer 5 leaves a
    // float parameter as it was, because only a float value is taken there.
    switch (p.DataType()) {
      case TFieldType::ftString:
        if (v.ValueKind == TVXEvKind::evkString) p.SetAsString(text);
        break;
      case TFieldType::ftSmallint:
      case TFieldType::ftInteger:
      case TFieldType::ftWord:
        // A 64-bit value beyond the parameter's range is never cut: it is left out as a value
        // of another kind is.
        if (v.ValueKind == TVXEvKind::evkInteger && v.IntegerValue >= INT32_MIN && v.IntegerValue <= INT32_MAX)
          p.SetAsInteger(static_cast<std::int32_t>(v.IntegerValue));
        break;
      case TFieldType::ftBoolean:
        if (v.ValueKind == TVXEvKind::evkBoolean) p.SetAsBoolean(v.BooleanValue);
        break;
      case TFieldType::ftFloat:
      case TFieldType::ftCurrency:
      case TFieldType::ftBCD:
        if (v.ValueKind == TVXEvKind::evkFloat) p.SetAsFloat(v.FloatValue);
        break;
      case TFieldType::ftDate:
        if (v.ValueKind == TVXEvKind::evkString) p.SetAsDate(StrToDate(text));
        break;
      case TFieldType::ftTime:
        if (v.ValueKind == TVXEvKind::evkString) p.SetAsTime(StrToTime(text));
        break;
      case TFieldType::ftDateTime:
        if (v.ValueKind == TVXEvKind::evkString) p.SetAsDateTime(StrToDateTime(text));
        break;
      default:
        break;  // another type (ftUnknown too) keeps its value
    }
  }
  query.Open();
}
