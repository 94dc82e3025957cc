#pragma once
// Controller bands: bands that own a controller and so repeat themselves over records of
// their own, once for every record of their master's walk. A controller band hangs under
// its Master (the report, another controller band or a strings band, to any depth) and
// runs before (PrintBefore) or after the master's detail band.
//
// Use TVXSubDetail to walk a data set of its own (or an OnNeedData handler) with an
// optional header and footer and groups of its own; use TVXStringsBand to print a band per
// line of a string list, the current line readable in expressions under the band's name.
// A controller band placed on a report without a Master takes that report; place it on
// the report before setting HasHeader or HasFooter.
//
// Threads: the walk (the controller's Run, OnNeedData, the data-set calls and the band
// variable's refresh) runs on the thread that runs the generation. Setters, naming and
// placing belong to the user-interface thread while the report is idle.
#include <functional>
#include <memory>
#include <string>

#include "engine/Bands.h"
#include "engine/Controllers.h"
#include "platform/classes/StringList.h"

class TDataSet;
class TVXSubDetail;

// The band that owns a controller. The controller is made before anything else of the
// band (by the factory a derived class passes) and freed with the band; its Anchor is the
// band.
class TVXControllerBand : public TVXCustomBand {
 public:
  using TControllerFactory = std::function<std::unique_ptr<TVXCustomController>(TVXControllerBand&)>;

  // A band whose controller is a TVXController with the band as its detail band.
  explicit TVXControllerBand(TComponent* owner);
  ~TVXControllerBand() override;
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  TComponent* Master() const { return master_; }
  // The band itself changes nothing; a value whose Master chain of controller bands comes
  // back to this band is refused ("Circular linking not allowed" in a designer's message
  // box); otherwise the controller takes it and the report re-orders its bands.
  virtual void SetMaster(TComponent* master);
  bool VariableDeclared() const { return variableDeclared_; }
  TVXCustomController* BandController() const override { return controller_.get(); }
  TVXCustomController& Controller() const { return *controller_; }

  // The band variable: an entry of the report's Functions named like the band, starting
  // with VariableInitialText (no entry when that is empty). An entry of the name that is
  // there already stays as it is.
  virtual void DeclareVariable();
  // Removes the entry of the band's name.
  virtual void WithdrawVariable();
  virtual std::string VariableInitialText() const { return {}; }

  bool PrintBefore() const { return controller_->PrintBefore(); }
  // The controller stores it; on a report the bands are re-ordered and laid out.
  void SetPrintBefore(bool v);

  void AttachReport(TVXReportServices* report) override;
  // A rename moves the band variable: the old entry is withdrawn only while its text is
  // still the band's own initial text (an entry the user gave another text stays).
  void SetName(const std::string& newName) override;
  void SetParent(TWinControl* parent) override;
  void Notification(TComponent* component, TOperation operation) override;

 protected:
  TVXControllerBand(TComponent* owner, const TControllerFactory& makeController);

 private:
  std::unique_ptr<TVXCustomController> controller_;
  bool variableDeclared_ = false;
  TComponent* master_ = nullptr;
};

// HasHeader and HasFooter of a sub-detail (published as its "Bands", never stored).
class TVXSubDetailGroupBands : public TPersistent {
 public:
  explicit TVXSubDetailGroupBands(TVXSubDetail& band) : band_(band) {}
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  bool HasHeader() const;
  bool HasFooter() const;
  // True makes a group header (footer) band on the sub-detail's report when it has none;
  // False frees the one it has. On no report, or while the report runs, nothing is made
  // or freed.
  void SetHasHeader(bool v);
  void SetHasFooter(bool v);

 private:
  TVXSubDetail& band_;
};

// A band printed once per record of a data set of its own (or per record an OnNeedData
// handler says exists), walked from its first record for every record of its master. It
// prints no column header; its HeaderBand and FooterBand frame each walk.
class TVXSubDetail : public TVXControllerBand {
 public:
  explicit TVXSubDetail(TComponent* owner);
  ~TVXSubDetail() override;
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  TVXSubDetailGroupBands& Bands() { return bands_; }
  TDataSet* DataSet() const;
  void SetDataSet(TDataSet* dataSet);
  TVXCustomBand* HeaderBand() const;
  // The band becomes a group header (footer) of this sub-detail.
  void SetHeaderBand(TVXCustomBand* band);
  TVXCustomBand* FooterBand() const;
  void SetFooterBand(TVXCustomBand* band);
  TVXOnNeedDataEvent& OnNeedData() const;
  bool PrintIfEmpty() const { return Controller().PrintIfEmpty(); }
  void SetPrintIfEmpty(bool v) { Controller().SetPrintIfEmpty(v); }

 private:
  TVXController& DataController() const;

  TVXSubDetailGroupBands bands_{*this};
};

// The controller of a strings band: one print of its DetailBand per line of Items.
class TVXStringsController : public TVXCustomController {
 public:
  TVXStringsController(TComponent* creator, TVXReportServices* report, TVXCustomBand* detailBand);
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  TStringList& Items() { return items_; }
  const TStringList& Items() const { return items_; }
  // -1 except while Run goes on.
  int ItemIndex() const { return itemIndex_; }
  TVXCustomBand* DetailBand() const { return detailBand_; }

  // One print per item there was at the start; a list that shrinks meanwhile ends the walk
  // at its new end. ItemIndex is -1 afterwards, also after an exception.
  void Run() override;
  // The current item, cut to 255 characters.
  void CurrentVariableValue(TVXEvResultRec& value) override;
  void CollectBands() override;
  void Notification(TComponent* component, TOperation operation) override;

 private:
  TStringList items_;
  int itemIndex_ = -1;
  TVXCustomBand* detailBand_;
};

// A band printed once per line of Items; an expression naming the band reads the line
// being printed ("''" outside a run).
class TVXStringsBand : public TVXControllerBand {
 public:
  explicit TVXStringsBand(TComponent* owner);
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  TStringList& Items() const { return StringsController().Items(); }
  void SetItems(const TStringList& items) { Items().Assign(items); }
  int ItemIndex() const { return StringsController().ItemIndex(); }

  std::string DisplayCaption() const override { return "StringsBand"; }
  std::string VariableInitialText() const override { return "''"; }

 private:
  TVXStringsController& StringsController() const;
};

// An expression printable whose Master is the sub-detail joins the clients its controller
// tells about every record.
void AddSubDetailAggregateClient(TVXSubDetail& subDetail, TVXPrintable* printable);
