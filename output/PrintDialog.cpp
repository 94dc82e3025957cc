/*
 * Runs the platform's print dialog for a component and carries the choices both ways. RunDialog
 * fills a record from the bound printer and the component's fields, and RunTaskModal notes the
 * component as the one being created while the dialog runs. The record's callbacks hand the window
 * over when it is initialised and release it when it closes. Only an accepted dialog is read back
 * into the printer and the fields.
 */
#include "output/PrintDialog.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <atomic>

#include "platform/printing/PrintDlg.h"
#include "platform/printing/Printers.h"

const TEnumInfo PrintDialogOptionNames{{"poPrintToFile", "poPageNums", "poSelection", "poWarning",
                                        "poHelp", "poDisablePrintToFile"}};
const TEnumInfo PrintRangeNames{{"prAllPages", "prSelection", "prPageNums"}};
std::function<void(int)> DialogHelpHandler;

namespace {
// The numbers of registered messages lie above the application's own.
constexpr unsigned kFirstRegisteredMessage = 0xC000;
// 0 stands for not registered yet.
std::atomic<unsigned> helpMessage{0};
// The dialog whose window is being created: set while a dialog function runs, taken by
// the hook when the window is initialised.
TVXCommonDialog* dialogUnderCreation = nullptr;
}  // namespace

// Four options work by their absence: leaving out poPrintToFile, poPageNums, poSelection or
// poWarning sets a flag that hides or disables something. With prPageNums, only poPageNums and
// both booleans false, the result is PD_PAGENUMS, the two hook flags, PD_HIDEPRINTTOFILE,
// PD_NOSELECTION and PD_NOWARNING.
std::uint32_t PrintDialogFlags(TPrintRange range, bool collate, TPrintDialogOptions o, bool printToFile) {
  using enum TPrintDialogOption;
  std::uint32_t f = range == TPrintRange::prSelection ? PD_SELECTION
                    : range == TPrintRange::prPageNums ? PD_PAGENUMS
                                                       : PD_ALLPAGES;
  f |= PD_ENABLEPRINTHOOK | PD_ENABLESETUPHOOK;
  if (collate) f |= PD_COLLATE;
  if (!o.Contains(poPrintToFile)) f |= PD_HIDEPRINTTOFILE;
  if (!o.Contains(poPageNums)) f |= PD_NOPAGENUMS;
  if (!o.Contains(poSelection)) f |= PD_NOSELECTION;
  if (o.Contains(poDisablePrintToFile)) f |= PD_DISABLEPRINTTOFILE;
  if (printToFile) f |= PD_PRINTTOFILE;
  if (o.Contains(poHelp)) f |= PD_SHOWHELP;
  if (!o.Contains(poWarning)) f |= PD_NOWARNING;
  return f;
}

TPoint CenteredDialogPosition(TSize screen, TSize window) {
  // A 600 by 400 window on a 1920 by 1080 screen goes to (660, 226): 1320 / 2, and 680 / 3 with
  // the fraction dropped.
  return {(screen.cx - window.cx) / 2, (screen.cy - window.cy) / 3};
}

void CenterDialogWindow(QWidget& window) {
  QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  QRect area = screen->geometry();
  // The frame's size is measured because move() places the frame's corner, not that of the area
  // inside it.
  QSize size = window.frameGeometry().size();
  TPoint p = CenteredDialogPosition({area.width(), area.height()}, {size.width(), size.height()});
  // A screen's area need not begin at 0, 0 on a desktop of several screens, so its origin is
  // added.
  window.move(area.left() + p.X, area.top() + p.Y);
}

void RegisterDialogMessages() {
  unsigned expected = 0;
  // The exchange succeeds only while the number is still 0, so repeated calls change nothing.
  helpMessage.compare_exchange_strong(expected, kFirstRegisteredMessage);
}

unsigned HelpMessage() { return helpMessage.load(); }

// ---- TVXCommonDialog

const TClassInfo& TVXCommonDialog::StaticClass() {
  using D = TVXCommonDialog;
  // No creation function is given, as RunDialog is pure virtual and the class cannot be
  // instantiated.
  static const TClassInfo info("TVXCommonDialog", &TComponent::StaticClass(), nullptr,
                               {props::Boolean<D>("Ctl3D", &D::Ctl3D, &D::SetCtl3D, true),
                                props::Integer<D>("HelpContext", &D::HelpContext, &D::SetHelpContext, 0),
                                props::Event<D>("OnClose", &D::OnClose),
                                props::Event<D>("OnShow", &D::OnShow)});
  return info;
}

TVXCommonDialog::TVXCommonDialog(TComponent* owner) : TComponent(owner) {}

TVXCommonDialog::~TVXCommonDialog() {
  // Keeps the init callback from reaching a dialog that is already destroyed.
  if (dialogUnderCreation == this) dialogUnderCreation = nullptr;
}

bool TVXCommonDialog::MessageHook(unsigned message) {
  // Before registration HelpMessage() is 0, so without the first test message 0 would pass for a
  // help request. A match counts as handled even when no help handler is installed.
  if (message != 0 && message == HelpMessage() && helpContext_ != 0) {
    if (DialogHelpHandler) DialogHelpHandler(helpContext_);
    return true;
  }
  return false;
}

bool TVXCommonDialog::RunTaskModal(const std::function<bool()>& dialogFunction) {
  // The active window is asked for only when a QApplication exists. The QPointer becomes null if
  // that window is destroyed while the dialog runs.
  QPointer<QWidget> active = qobject_cast<QApplication*>(QCoreApplication::instance())
                                 ? QApplication::activeWindow() : nullptr;
  // The work sits in a destructor so that it is also done when the dialog function throws.
  struct Restore {
    QPointer<QWidget>& active;
    ~Restore() {
      dialogUnderCreation = nullptr;
      if (active) active->activateWindow();
    }
  } restore{active};
  dialogUnderCreation = this;
  return dialogFunction();
}

void TVXCommonDialog::TakeDialogWindow(QWidget& window) {
  // Set before DoShow, so an OnShow handler can already use DialogWindow().
  window_ = &window;
  DoShow();
}

void TVXCommonDialog::ReleaseDialogWindow() {
  // Without this test a second release, or one with no window taken, would fire OnClose again.
  if (!window_) return;
  // OnClose fires while DialogWindow() still gives the window.
  DoClose();
  window_ = nullptr;
}

void TVXCommonDialog::DoShow() {
  if (OnShow) OnShow(this);
}

void TVXCommonDialog::DoClose() {
  if (OnClose) OnClose(this);
}

// ---- TVXBasePrintDialog

const TClassInfo& TVXBasePrintDialog::StaticClass() {
  static const TClassInfo info("TVXBasePrintDialog", &TVXCommonDialog::StaticClass(), nullptr, {});
  return info;
}

// The leading :: is needed because the member Printer() hides the platform's function of that
// name.
TVXBasePrintDialog::TVXBasePrintDialog(TComponent* owner) : TVXCommonDialog(owner), printer_(&::Printer()) {}

TDeviceModeHandle TVXBasePrintDialog::CloneDeviceMode(const TDeviceModeHandle& mode) {
  // The record gets a device mode of its own, so changes made in it don't reach the printer's
  // until TakeDeviceHandles passes them on. No mode stays none.
  return mode ? std::make_shared<TDeviceMode>(*mode) : nullptr;
}

void TVXBasePrintDialog::BuildDeviceHandles(TPrintDlgData& data) {
  TDeviceModeHandle mode;
  // The names go into members because TakeDeviceHandles needs the driver and port again; this call
  // must therefore come first.
  printer_->GetPrinter(device_, driver_, port_, mode);
  data.DevMode = CloneDeviceMode(mode);
  if (data.DevMode) {
    data.Device = device_;
    data.Driver = driver_;
    data.Port = port_;
  }
}

void TVXBasePrintDialog::TakeDeviceHandles(const TDeviceModeHandle& mode, const std::string& device) {
  printer_->SetPrinter(device, driver_, port_, mode);
}

// ---- TVXPrintDialog

const TClassInfo& TVXPrintDialog::StaticClass() {
  using D = TVXPrintDialog;
  static const TClassInfo info(
      "TVXPrintDialog", &TVXBasePrintDialog::StaticClass(),
      [](TComponent* owner) -> TComponent* { return new TVXPrintDialog(owner); },
      {props::Integer<D>("FromPage", &D::FromPage, &D::FromPage, 0),
       props::Integer<D>("ToPage", &D::ToPage, &D::ToPage, 0),
       props::Boolean<D>("Collate", &D::Collate, &D::Collate, false),
       props::Set<D, TPrintDialogOption>("Options", PrintDialogOptionNames, &D::Options, &D::Options,
                                         TPrintDialogOptions{}),
       props::Boolean<D>("PrintToFile", &D::PrintToFile, &D::PrintToFile, false),
       props::Enum<D, TPrintRange>("PrintRange", PrintRangeNames, &D::PrintRange, &D::PrintRange,
                                   TPrintRange::prAllPages),
       props::Integer<D>("MinPage", &D::MinPage, &D::MinPage, 0),
       props::Integer<D>("MaxPage", &D::MaxPage, &D::MaxPage, 0),
       props::Integer<D>("Copies", &D::Copies, &D::SetCopies, 0)});
  return info;
}

void TVXPrintDialog::SetCopies(int v) {
  copies_ = v;
  // Without a printer installed there is no device mode to keep the count in.
  if (Printer() && !Printer()->Printers().empty()) Printer()->SetCopies(v);
}

bool TVXPrintDialog::RunDialog() {
  // With no printer installed there is nothing to choose: the dialog fails as the
  // system's does.
  if (!Printer() || Printer()->Printers().empty()) return false;
  TPrintDlgData data;
  BuildDeviceHandles(data);
  data.Flags = PrintDialogFlags(PrintRange, Collate, Options, PrintToFile);
  data.FromPage = static_cast<std::uint16_t>(FromPage);
  data.ToPage = static_cast<std::uint16_t>(ToPage);
  data.MinPage = static_cast<std::uint16_t>(MinPage);
  data.MaxPage = static_cast<std::uint16_t>(MaxPage);
  data.Copies = 0;  // the dialog takes the copies from the device mode
  // The window is centred before OnShow fires, so a handler may still move it. The note is then
  // cleared, so a further window initialised in the same run isn't taken as this dialog's.
  data.OnInit = [](QWidget& window) {
    CenterDialogWindow(window);
    if (TVXCommonDialog* d = dialogUnderCreation) {
      d->TakeDialogWindow(window);
      dialogUnderCreation = nullptr;
    }
  };
  data.OnClose = [this] { ReleaseDialogWindow(); };

  bool ok = RunTaskModal([&] { return PrintDialogRunner().Run(data); });
  // A cancelled dialog leaves the published fields and the printer's selection as they were.
  if (!ok) return false;
  // Must precede SetCopies below, which may read the count from the printer: if the record says 1
  // and the printer then reports 3, the result is 3, while a record count of 4 is used directly.
  TakeDeviceHandles(data.DevMode, data.Device);
  Collate = data.Flags & PD_COLLATE;
  PrintToFile = data.Flags & PD_PRINTTOFILE;
  // All pages is what remains when neither bit is set, so it is tested last.
  PrintRange = (data.Flags & PD_SELECTION) ? TPrintRange::prSelection
               : (data.Flags & PD_PAGENUMS) ? TPrintRange::prPageNums
                                            : TPrintRange::prAllPages;
  FromPage = data.FromPage;
  ToPage = data.ToPage;
  // A count of 1 means the driver keeps the count in its device mode.
  SetCopies(data.Copies == 1 ? Printer()->Copies() : data.Copies);
  return true;
}
