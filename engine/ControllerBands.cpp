/*
 * Ties each repeating band to a controller it creates and owns. The band keeps the link to its
 * master and the state of its expression variable, while print order, header, footer and data set
 * are stored in the controller and only forwarded. A change of master or print order is handed to
 * the controller first, and a usable, idle report then rebuilds its band order before laying the
 * bands out. The variable needs both a report and a name, so attaching and renaming each try to
 * declare it. For a string list the controller here does the walk itself, publishing the current
 * index before anything prints.
 */
#include "engine/ControllerBands.h"

#include "engine/Printables.h"
#include "platform/data/DataSet.h"

namespace {

// Bounds the walk up the masters in SetMaster. A chain that loops without passing through the band
// being linked would otherwise never end: starting from A in A, B, A, B the walk never meets C.
constexpr int kMaxMasterChain = 1 << 16;

// The sub-detail's OnNeedData lives in its controller; the stream reaches it there.
TPropInfo NeedDataEvent() {
  TPropInfo p;
  p.Name = "OnNeedData";
  p.Kind = TPropKind::Event;
  p.Get = [](TObject& o) -> TPropValue {
    const TVXOnNeedDataEvent& e = static_cast<TVXSubDetail&>(o).OnNeedData();
    // No handler gives an empty any, not an any holding an empty function, because the setter
    // below tells the two cases apart with has_value.
    return TMethodRef{e.MethodName, e.Handler ? std::any(e.Handler) : std::any()};
  };
  p.Set = [](TObject& o, const TPropValue& v) {
    const TMethodRef& m = std::get<TMethodRef>(v);
    TVXOnNeedDataEvent& e = static_cast<TVXSubDetail&>(o).OnNeedData();
    e.MethodName = m.Name;
    // The any must hold exactly this std::function type; any_cast throws std::bad_any_cast for
    // another callable type, even one with the same signature.
    e.Handler = m.Fn.has_value() ? std::any_cast<std::function<void(TObject*, bool&)>>(m.Fn)
                                 : std::function<void(TObject*, bool&)>();
  };
  p.Default = TMethodRef{};
  return p;
}

// A band made the header or footer of a controller takes that type.
void Retype(TVXCustomBand* band, TVXBandType type) {
  // Only these two band classes are retyped; a band of another class passes through with the type
  // it had.
  if (auto* plain = dynamic_cast<TVXBand*>(band))
    plain->SetBandType(type);
  else if (auto* child = dynamic_cast<TVXChildBand*>(band))
    child->Retype(type);
}

// False for no report and for one being destroyed. Callers test this first, so that the calls
// after it neither go through a null pointer nor rebuild a report that is going away.
bool ReportUsable(const TVXReportServices* report) {
  return report && !const_cast<TVXReportServices*>(report)->ReportControl().IsDestroying();
}

}  // namespace

// ---- TVXControllerBand

const TClassInfo& TVXControllerBand::StaticClass() {
  using B = TVXControllerBand;
  static const TClassInfo info("TVXControllerBand", &TVXCustomBand::StaticClass(), nullptr,
                               {props::Component<B, TComponent>("Master", &B::Master,
                                                                [](B& b, TComponent* m) { b.SetMaster(m); })});
  return info;
}

TVXControllerBand::TVXControllerBand(TComponent* owner)
    : TVXControllerBand(owner, [](TVXControllerBand& band) {
        auto controller = std::make_unique<TVXController>(&band, band.OwningReport());
        controller->SetDetailBand(&band);
        return controller;
      }) {}

TVXControllerBand::TVXControllerBand(TComponent* owner, const TControllerFactory& makeController)
    : TVXCustomBand(owner) {
  // The factory runs before the constructor body and members of any derived band, so it may keep
  // the band's address but must not use derived state. A report attached later reaches the
  // controller through AttachReport.
  controller_ = makeController(*this);
  controller_->SetAnchor(this);
}

TVXControllerBand::~TVXControllerBand() {
  Destroying();
  // The report's tree forgets the controller before it goes.
  if (ReportUsable(OwningReport())) {
    // Kept in a local because AttachReport(nullptr) detaches the band, and UnregisterBand still
    // has to be called on the report afterwards. The controller leaves its master first, while it
    // still has its report.
    TVXReportServices* report = OwningReport();
    controller_->AssignMaster(nullptr);
    AttachReport(nullptr);
    report->UnregisterBand(this);
  }
}

void TVXControllerBand::SetMaster(TComponent* master) {
  if (master == this) return;
  int steps = 0;
  // Follows the proposed master upwards looking for this band. If A already hangs under B, then
  // B.SetMaster(A) visits A, then A's master B, which is this band: the link is refused before
  // master_ or the controller has changed. The walk stops at the first master that is not a
  // controller band, such as the report.
  for (auto* band = dynamic_cast<TVXControllerBand*>(master); band && steps < kMaxMasterChain;
       band = dynamic_cast<TVXControllerBand*>(band->Master()), ++steps)
    if (band == this) {
      RefuseCircularLink();
      return;
    }
  // The old master is unsubscribed only when it really changes. Null is a valid new master: it
  // skips the walk above and the subscription at the end, but still reaches the controller.
  if (master_ && master_ != master) RemoveFreeNotification(master_);
  master_ = master;
  controller_->AssignMaster(master);
  if (ReportUsable(OwningReport()) && ReportIdle()) {
    OwningReport()->RebuildBandOrder();
    OwningReport()->LayoutBands();
  }
  if (master) FreeNotification(master);
}

void TVXControllerBand::SetPrintBefore(bool v) {
  // An unchanged value ends here, which spares the report a rebuild and a new layout.
  if (v == controller_->PrintBefore()) return;
  controller_->StorePrintBefore(v);
  if (ReportUsable(OwningReport()) && ReportIdle()) {
    OwningReport()->RebuildBandOrder();
    OwningReport()->LayoutBands();
  }
}

void TVXControllerBand::DeclareVariable() {
  const std::string text = VariableInitialText();
  // Without a text, a report or a name nothing is declared and the flag stays false, so a later
  // AttachReport or SetName tries again. That lets the name and the report arrive in either order.
  if (text.empty() || !OwningReport() || Name().empty()) return;
  OwningReport()->Functions().DefineFunction(Name(), text);
  variableDeclared_ = true;
}

void TVXControllerBand::WithdrawVariable() {
  // Removes the entry by name without looking at its text; SetName makes that comparison before it
  // calls this.
  if (OwningReport()) OwningReport()->Functions().RemoveFunction(Name());
  variableDeclared_ = false;
}

void TVXControllerBand::AttachReport(TVXReportServices* report) {
  TVXCustomBand::AttachReport(report);
  controller_->SetOwningReport(report);
  if (report && !variableDeclared_) DeclareVariable();
}

void TVXControllerBand::SetName(const std::string& newName) {
  if (newName == Name()) return;
  // This must come before the base class takes the new name, since both the lookup and
  // WithdrawVariable use the old one. For a strings band renamed from Lines to Rows, an entry
  // Lines still reading '' is removed and Rows is declared below. If the entry was given another
  // text, it stays under Lines and only the flag is cleared.
  if (variableDeclared_) {
    TVXEvEnvironment* functions = OwningReport() ? &OwningReport()->Functions() : nullptr;
    const int index = functions && !Name().empty() ? functions->IndexOf(Name()) : -1;
    const TVXEvEmbeddedFunction* entry = index >= 0 ? functions->Entry(index) : nullptr;
    if (entry && entry->ExpressionText() == VariableInitialText())
      WithdrawVariable();
    else
      variableDeclared_ = false;
  }
  TVXCustomBand::SetName(newName);
  if (OwningReport()) DeclareVariable();
}

void TVXControllerBand::SetParent(TWinControl* parent) {
  TVXCustomBand::SetParent(parent);
  // A master that is already set is kept when the band is placed. The IsDestroying test keeps a
  // parent change during teardown from linking the band again.
  if (!master_ && !IsDestroying())
    if (auto* report = dynamic_cast<TVXReportServices*>(Parent())) SetMaster(&report->ReportControl());
}

void TVXControllerBand::Notification(TComponent* component, TOperation operation) {
  TVXCustomBand::Notification(component, operation);
  if (operation == TOperation::Remove && component == master_) {
    // Cleared before SetMaster(nullptr), which then finds no old master to unsubscribe and only
    // has the controller drop the link and an idle report re-order its bands.
    master_ = nullptr;
    RemoveFreeNotification(component);
    SetMaster(nullptr);
  }
}

// ---- TVXSubDetailGroupBands

const TClassInfo& TVXSubDetailGroupBands::StaticClass() {
  using G = TVXSubDetailGroupBands;
  static const TClassInfo info(
      "TVXSubDetailGroupBands", &TPersistent::StaticClass(), nullptr,
      {props::Boolean<G>("HasHeader", &G::HasHeader, &G::SetHasHeader, false).NotStored(),
       props::Boolean<G>("HasFooter", &G::HasFooter, &G::SetHasFooter, false).NotStored()});
  return info;
}

bool TVXSubDetailGroupBands::HasHeader() const { return band_.HeaderBand() != nullptr; }
bool TVXSubDetailGroupBands::HasFooter() const { return band_.FooterBand() != nullptr; }

namespace {

// Makes or frees the sub-detail's header or footer band.
void SetGroupBand(TVXSubDetail& band, bool wanted, TVXBandType type, TVXCustomBand* current,
                  void (TVXSubDetail::*assign)(TVXCustomBand*)) {
  TVXReportServices* report = band.OwningReport();
  // The report is tested before its run state is read. Asking for what is already there, in either
  // direction, matches neither branch below and does nothing.
  if (!ReportUsable(report) || !report->Run().Idle.load()) return;
  if (wanted && !current) {
    (band.*assign)(report->AddBandOfType(type));
  } else if (!wanted && current) {
    (band.*assign)(nullptr);
    // The link is cleared first, so the controller no longer refers to the band when it is freed.
    delete current;
  }
}

}  // namespace

void TVXSubDetailGroupBands::SetHasHeader(bool v) {
  SetGroupBand(band_, v, TVXBandType::rbGroupHeader, band_.HeaderBand(), &TVXSubDetail::SetHeaderBand);
}

void TVXSubDetailGroupBands::SetHasFooter(bool v) {
  SetGroupBand(band_, v, TVXBandType::rbGroupFooter, band_.FooterBand(), &TVXSubDetail::SetFooterBand);
}

// ---- TVXSubDetail

const TClassInfo& TVXSubDetail::StaticClass() {
  using S = TVXSubDetail;
  static const TClassInfo info(
      "TVXSubDetail", &TVXControllerBand::StaticClass(), ComponentFactory<TVXSubDetail>(),
      {props::Object<S>("Bands", [](S& s) { return &s.Bands(); }),
       props::Component<S, TDataSet>("DataSet", &S::DataSet, &S::SetDataSet),
       props::Component<S, TVXCustomBand>("FooterBand", &S::FooterBand, &S::SetFooterBand),
       props::Component<S, TVXCustomBand>("HeaderBand", &S::HeaderBand, &S::SetHeaderBand), NeedDataEvent(),
       props::Boolean<S>("PrintBefore", &S::PrintBefore, &S::SetPrintBefore, false),
       props::Boolean<S>("PrintIfEmpty", &S::PrintIfEmpty, &S::SetPrintIfEmpty, true)});
  return info;
}

TVXSubDetail::TVXSubDetail(TComponent* owner) : TVXControllerBand(owner) { SetBandType(TVXBandType::rbSubDetail); }

// Marks the band as being destroyed while its own members still exist; the base destructor makes
// the same call only after they are gone.
TVXSubDetail::~TVXSubDetail() { Destroying(); }

// The cast holds because the constructor uses the base constructor that makes a TVXController.
// Passing another factory there would have to keep to that class or one derived from it.
TVXController& TVXSubDetail::DataController() const { return static_cast<TVXController&>(Controller()); }

TDataSet* TVXSubDetail::DataSet() const { return DataController().DataSet(); }
void TVXSubDetail::SetDataSet(TDataSet* dataSet) { DataController().AttachDataSet(dataSet); }
TVXCustomBand* TVXSubDetail::HeaderBand() const { return DataController().HeaderBand(); }
TVXCustomBand* TVXSubDetail::FooterBand() const { return DataController().FooterBand(); }
TVXOnNeedDataEvent& TVXSubDetail::OnNeedData() const { return DataController().OnNeedData; }

void TVXSubDetail::SetHeaderBand(TVXCustomBand* band) {
  DataController().SetHeaderBand(band);
  // Null only clears the link. A band that is replaced keeps its group header type, as nothing
  // here turns it back.
  if (band) Retype(band, TVXBandType::rbGroupHeader);
}

void TVXSubDetail::SetFooterBand(TVXCustomBand* band) {
  DataController().SetFooterBand(band);
  if (band) Retype(band, TVXBandType::rbGroupFooter);
}

void AddSubDetailAggregateClient(TVXSubDetail& subDetail, TVXPrintable* printable) {
  subDetail.Controller().AddAggregateClient(printable);
}

// ---- TVXStringsController

const TClassInfo& TVXStringsController::StaticClass() {
  static const TClassInfo info("TVXStringsController", &TVXCustomController::StaticClass(), nullptr);
  return info;
}

TVXStringsController::TVXStringsController(TComponent* creator, TVXReportServices* report, TVXCustomBand* detailBand)
    : TVXCustomController(creator, report), detailBand_(detailBand) {
  // Asks to be told when the band is freed, so that Notification can clear detailBand_ and leave
  // no dangling pointer.
  if (detailBand) FreeNotification(detailBand);
}

void TVXStringsController::Run() {
  TVXReportServices* report = OwningReport();
  // Fixed before the walk, so lines added by a handler are not printed in this run: with 3 items
  // and one added per print, 3 are still printed.
  const int count = items_.Count();
  try {
    // Items cleared or cut by a handler of the walk end it where they now end.
    for (int n = 0; n < count && n < items_.Count(); ++n) {
      // Set before the refresh and the leading controllers, because CurrentVariableValue picks the
      // line by this index.
      itemIndex_ = n;
      RefreshVariable();
      RunLeadingControllers();
      // Without a report or a detail band nothing is printed for the line, yet the leading and
      // trailing controllers still run.
      if (report && detailBand_) report->OutputBand(detailBand_);
      RunTrailingControllers();
    }
  } catch (...) {
    itemIndex_ = -1;
    throw;
  }
  itemIndex_ = -1;
}

void TVXStringsController::CurrentVariableValue(TVXEvResultRec& value) {
  // An index outside the list reads as an empty string. That covers -1 between runs and a list cut
  // during a print, such as index 4 with 2 items left.
  value = TVXEvResultRec::String(itemIndex_ >= 0 && itemIndex_ < items_.Count() ? items_[itemIndex_] : std::string());
}

void TVXStringsController::CollectBands() {
  TVXReportServices* report = OwningReport();
  if (!report) return;
  // Collects in the order Run prints: leading controllers, the band itself, trailing controllers.
  // A change to one order needs the same change in the other.
  for (TVXCustomController* c : LeadingControllers()) c->CollectBands();
  report->AppendBandChain(detailBand_);
  for (TVXCustomController* c : TrailingControllers()) c->CollectBands();
}

void TVXStringsController::Notification(TComponent* component, TOperation operation) {
  TVXCustomController::Notification(component, operation);
  if (operation == TOperation::Remove && component == detailBand_) detailBand_ = nullptr;
}

// ---- TVXStringsBand

const TClassInfo& TVXStringsBand::StaticClass() {
  using S = TVXStringsBand;
  static const TClassInfo info("TVXStringsBand", &TVXControllerBand::StaticClass(), ComponentFactory<TVXStringsBand>(),
                               {props::Object<S>("Items", [](S& s) { return &s.Items(); }),
                                props::Boolean<S>("PrintBefore", &S::PrintBefore, &S::SetPrintBefore, false)});
  return info;
}

TVXStringsBand::TVXStringsBand(TComponent* owner)
    : TVXControllerBand(owner, [](TVXControllerBand& band) {
        // The band is both the controller's creator and its detail band. StringsController casts
        // to this class without a check, so the factory must go on making it.
        return std::make_unique<TVXStringsController>(&band, band.OwningReport(), &band);
      }) {
  SetBandType(TVXBandType::rbSubDetail);
}

TVXStringsController& TVXStringsBand::StringsController() const {
  return static_cast<TVXStringsController&>(Controller());
}
