#pragma once
// Controllers walk one source of records and print, for every record, the detail band of
// their report or controller band, with the group headers and footers of their groups and
// with the dependent controllers (sub-details, strings bands) that run before or after
// each detail band. Every report has one main controller (a TVXController anchored to the
// report); every controller band owns one anchored to the band.
//
// Use TVXController for a data set or an OnNeedData handler; the strings controller walks
// a string list. A controller is made by its report or band (no owner) and freed by it.
// At the start of every run the report links the tree (LinkDependents), prepares it
// (PrepareRun, after the functions environment is compiled), runs the main controller and
// finishes the tree (FinishRun).
//
// Threads: all of the walk, OnNeedData and the data-set calls run on the thread that runs
// the generation; the configuration (bands, data set, master) is set on the user-interface
// thread while the report is idle.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/RunState.h"
#include "expr/VXExpr.h"

// How far a walk has come: detailNo * 100 div recordCount in 64 bits (30,000,000 of
// 40,000,000 records is 75), held within 0..100; -1 (nothing to announce) for a count
// below 1.
int RunProgressPercent(std::int64_t detailNo, std::int64_t recordCount);
#include "platform/classes/Component.h"

class TDataSet;
class TQuery;
class TVXCustomBand;
class TVXGroup;
class TVXPrintable;

using TVXOnNeedDataEvent = TEvent<void(TObject* Sender, bool& MoreData)>;

class TVXCustomController : public TComponent {
 public:
  // creator: the report or band that makes the controller; its Name keys the band variable.
  TVXCustomController(TComponent* creator, TVXReportServices* report);
  ~TVXCustomController() override;
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  TComponent* Creator() const { return creator_; }
  TComponent* Master() const { return master_; }
  // The component that stands for the controller when others name their Master, and the
  // Sender of OnNeedData: the controller itself unless set.
  TComponent* Anchor() const { return anchor_; }
  void SetAnchor(TComponent* anchor) { anchor_ = anchor; }
  TVXReportServices* OwningReport() const { return owningReport_; }
  void SetOwningReport(TVXReportServices* report) { owningReport_ = report; }
  bool PrintIfEmpty() const { return printIfEmpty_; }
  void SetPrintIfEmpty(bool v) { printIfEmpty_ = v; }
  bool PrintBefore() const { return printBefore_; }
  const std::vector<TVXCustomController*>& LeadingControllers() const { return leading_; }
  const std::vector<TVXCustomController*>& TrailingControllers() const { return trailing_; }
  const std::vector<TVXGroup*>& Groups() const { return groups_; }
  const std::vector<TVXPrintable*>& AggregateClients() const { return aggregateClients_; }
  TVXEvElement* VariableElement() const { return variableElement_; }

  // None clears Master; a report, a controller or a controller band other than this
  // controller becomes Master; anything else is ignored.
  void AssignMaster(TComponent* component);
  void AddLeadingController(TVXCustomController* c) { leading_.push_back(c); }
  void AddTrailingController(TVXCustomController* c) { trailing_.push_back(c); }
  void AddAggregateClient(TVXPrintable* printable) { aggregateClients_.push_back(printable); }
  // ReportNotify(this, code) to every client, in order.
  void NotifyAggregateClients(int code);

  // ---- the virtual operations, in slot order
  virtual void CurrentVariableValue(TVXEvResultRec& value);
  // Rebuilds the tree of dependents and groups below this controller.
  virtual void LinkDependents();
  virtual void Run();
  virtual void PrepareRun();
  virtual void FinishRun();
  virtual void RunTrailingControllers();
  virtual void RunLeadingControllers();
  virtual void RunEmpty();
  // Appends this controller's bands to the report's band order being rebuilt.
  virtual void CollectBands() {}
  // Adds the open data set to the report's run data sets.
  virtual void PublishDataSets() {}
  virtual void StorePrintBefore(bool v) { printBefore_ = v; }
  virtual void RefreshVariable();

  // ---- groups (Groups.cpp)
  // True when a group broke; the groups after the first broken one break with it.
  bool CheckGroupBreaks();
  void PrintChangedGroupHeaders();
  void PrintChangedGroupFooters();
  // Reprints the headers of the groups marked ReprintOnNewPage at the top of a new page
  // (not while a break's marks are set), through the dependents too.
  void ReprintGroupHeaders();

  void Notification(TComponent* component, TOperation operation) override;

 protected:
  // Both cancel flags: the report's and its printer object's.
  bool Cancelled() const;
  void MarkGroupsFrom(std::size_t first);

 private:
  void ScanForDependents(TComponent* owner);

  TComponent* creator_;
  TComponent* master_ = nullptr;
  std::vector<TVXCustomController*> trailing_;
  std::vector<TVXCustomController*> leading_;
  std::vector<TVXGroup*> groups_;
  bool printIfEmpty_ = true;
  TComponent* anchor_;
  TVXReportServices* owningReport_;
  bool printBefore_ = false;
  std::vector<TVXPrintable*> aggregateClients_;
  TVXEvElement* variableElement_ = nullptr;
};

// The data walk over a data set, or over the records an OnNeedData handler says exist.
class TVXController : public TVXCustomController {
 public:
  using TVXCustomController::TVXCustomController;
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  TDataSet* DataSet() const { return dataSet_; }
  void AttachDataSet(TDataSet* dataSet);
  TVXCustomBand* DetailBand() const { return detailBand_; }
  void SetDetailBand(TVXCustomBand* band);
  TVXCustomBand* HeaderBand() const { return headerBand_; }
  void SetHeaderBand(TVXCustomBand* band);
  TVXCustomBand* FooterBand() const { return footerBand_; }
  void SetFooterBand(TVXCustomBand* band);
  TVXOnNeedDataEvent OnNeedData;
  int DetailNo() const { return detailNo_; }
  bool FillQueryParams() const { return fillQueryParams_; }

  void Run() override;
  void RunEmpty() override;
  void PrepareRun() override;
  void CollectBands() override;
  void PublishDataSets() override;
  // After the last record every group whose footer was not just printed is marked.
  void InvertGroupBreakFlags();
  void Notification(TComponent* component, TOperation operation) override;

 private:
  void WatchBand(TVXCustomBand*& field, TVXCustomBand* band);
  void AnnounceProgress(std::int64_t recordCount);

  TDataSet* dataSet_ = nullptr;
  TVXCustomBand* detailBand_ = nullptr;
  TVXCustomBand* footerBand_ = nullptr;
  TVXCustomBand* headerBand_ = nullptr;
  int detailNo_ = 0;
  bool fillQueryParams_ = false;
  int announced_ = -1;
};

// An open data set.
bool DataSetIsOpen(const TDataSet* dataSet);
// Closes the query, fills every parameter named like an entry of the environment from that
// entry's value by the parameter's data type (values of another kind, unknown types and
// names without an entry leave a parameter as it was), and opens the query again. A date
// or time text that does not convert raises, and the query stays closed.
void FillQueryParameters(TQuery& query, TVXEvEnvironment& environment);
