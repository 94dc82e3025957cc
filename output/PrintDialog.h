#pragma once
// The print dialog component: the platform's print dialog bound to a printer object of
// the caller's choice, exchanging the printer's names and device mode with the dialog in
// both directions, centred on the screen and run modal to the whole program.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/classes/ClassInfo.h"
#include "platform/classes/Component.h"
#include "platform/graphics/Geometry.h"
#include "platform/printing/DeviceMode.h"

class QWidget;
class TPrinter;
struct TPrintDlgData;

enum class TPrintDialogOption { poPrintToFile, poPageNums, poSelection, poWarning, poHelp, poDisablePrintToFile };
using TPrintDialogOptions = TSet<TPrintDialogOption>;
enum class TPrintRange { prAllPages, prSelection, prPageNums };
extern const TEnumInfo PrintDialogOptionNames;
extern const TEnumInfo PrintRangeNames;

// The flag word of the platform's print dialog for these choices (both hooks enabled).
std::uint32_t PrintDialogFlags(TPrintRange range, bool collate, TPrintDialogOptions options, bool printToFile);
// Where a window of that size goes: centred across, one third of the free height down.
TPoint CenteredDialogPosition(TSize screen, TSize window);
// Moves the window there on its screen, keeping its size.
void CenterDialogWindow(QWidget& window);

// Registers the dialogs' help message (at start-up); its number.
void RegisterDialogMessages();
unsigned HelpMessage();
// Shows a help topic; installed by the application, none by default.
extern std::function<void(int helpContext)> DialogHelpHandler;

class TVXCommonDialog : public TComponent {
 public:
  explicit TVXCommonDialog(TComponent* owner);
  ~TVXCommonDialog() override;
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  bool Ctl3D() const { return ctl3D_; }
  void SetCtl3D(bool v) { ctl3D_ = v; }
  int HelpContext() const { return helpContext_; }
  void SetHelpContext(int v) { helpContext_ = v; }
  TNotifyEvent OnClose;
  TNotifyEvent OnShow;

  // The dialog window while it exists.
  QWidget* DialogWindow() const { return window_; }
  // The help message with a help topic set shows the topic and answers true.
  virtual bool MessageHook(unsigned message);
  // Runs a dialog function with this dialog as the one being created; whatever way it
  // ends, the window that was active before is activated again.
  virtual bool RunTaskModal(const std::function<bool()>& dialogFunction);
  virtual bool RunDialog() = 0;
  bool Execute() { return RunDialog(); }

  // The hook's work when the dialog window is initialised and when it goes.
  void TakeDialogWindow(QWidget& window);
  void ReleaseDialogWindow();

 protected:
  virtual void DoShow();
  virtual void DoClose();

 private:
  bool ctl3D_ = true;
  int helpContext_ = 0;
  QWidget* window_ = nullptr;
};

class TVXBasePrintDialog : public TVXCommonDialog {
 public:
  explicit TVXBasePrintDialog(TComponent* owner);
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  // Not owned; the platform's global printer at construction.
  TPrinter* Printer() const { return printer_; }
  void SetPrinter(TPrinter* p) { printer_ = p; }

  // Reads the bound printer's names and a copy of its device mode into the record.
  void BuildDeviceHandles(TPrintDlgData& data);
  static TDeviceModeHandle CloneDeviceMode(const TDeviceModeHandle& mode);
  // Selects on the bound printer the device the dialog returned, with its device mode;
  // the driver and port are those read before the dialog.
  void TakeDeviceHandles(const TDeviceModeHandle& mode, const std::string& device);

  const std::string& DeviceName() const { return device_; }
  const std::string& DriverName() const { return driver_; }
  const std::string& PortName() const { return port_; }

 private:
  TPrinter* printer_;
  std::string device_, driver_, port_;
};

class TVXPrintDialog : public TVXBasePrintDialog {
 public:
  using TVXBasePrintDialog::TVXBasePrintDialog;
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  int FromPage = 0, ToPage = 0;
  bool Collate = false;
  TPrintDialogOptions Options;
  bool PrintToFile = false;
  TPrintRange PrintRange = TPrintRange::prAllPages;
  int MinPage = 0, MaxPage = 0;
  int Copies() const { return copies_; }
  // Also sets the bound printer's number of copies.
  void SetCopies(int v);

  bool RunDialog() override;

 private:
  int copies_ = 0;
};
