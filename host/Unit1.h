#pragma once
// The main window: the filter panel into which the package's filter edits are read, the
// preview button, the page that holds the report, and the database connection and query
// that feed it.
//
// The connection string is the installation's (host/ConnectionSetting.h), and the window
// connects once its whole definition has loaded; a failure is shown by the application's
// handler and the window opens all the same (the query then fails when it is opened, with
// a message that names the database, or the setting file when that was refused: a refused
// setting is read again at the preview button).
//
// The preview button closes the query, writes the filter clause of the panel's filter
// edits (host/FilterClause.h) into the query's fourth line, shows the query, opens it and
// runs the report. It is disabled while its handler runs and while the report generates;
// a press that arrives anyway is refused before the query is touched, since the report's
// worker may be walking it. Closing the window while the handler runs cancels the run and
// closes once the handler has returned; closing it while the report generates cancels the
// run and waits for its worker first.
//
// User-interface thread only.
#include <memory>
#include <string>
#include <vector>

#include "host/FilterClause.h"
#include "host/ReportPackage.h"
#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"

class TADOConnection;
class TADOQuery;
class TLumbrel;

// The report classes the main window's definition names, registered before the window is
// made (FormCreate registers the rest a package may name).
void RegisterMainWindowClasses();

class TForm1 : public TForm {
 public:
  explicit TForm1(TComponent* owner) : TForm(owner), previewWindows_(new TComponent(this)) {}
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  // Published handler of OnCreate: registers the classes a package may name, hides the
  // page control's tabs, opens the executable and reads the "Panel1" and "Lumbrel1"
  // members into the components of the same names.
  void FormCreate(TObject* sender);
  // Reads the trailer and the index text into the index list; every failure raises.
  bool GetBodyini();
  // On entry text is a member name; on return the member's inflated text or empty.
  bool Getmem(std::string& text);
  TComponent* StringToComponent(const std::string& text, TComponent* target);

  // Published handler of the preview button.
  void BitBtn1Click(TObject* sender);
  // Published OnPreview handler of Lumbrel1: the sender is the printer object of the run,
  // shown in a new preview window.
  void Lumbrel1Preview(TObject* sender);
  // Lumbrel1's OnRunEnded (set in FormCreate): the preview button follows the report
  // again.
  void ReportRunEnded(TObject* sender);
  // The filter edits that Panel1 owns, in the order it owns them.
  std::vector<TFilterEditValues> FilterEdits() const;
  // The preview button's handler is running.
  bool PreviewClickRunning() const { return inPreviewClick_; }

  // Closing while the preview button's handler runs waits for it (false); otherwise a
  // running report is cancelled and its worker waited for first.
  bool CloseQuery() override;

  // The components of the definition, bound once it has loaded: a package member renames
  // the filter panel or the report to its own root name, and the window keeps them all the
  // same.
  TPageControl* PageControl1() const { return pageControl1_; }
  TPanel* Panel1() const { return panel1_; }
  TBitBtn* BitBtn1() const { return bitBtn1_; }
  TLumbrel* Lumbrel1() const { return lumbrel1_; }
  TADOConnection* ADOConnection1() const { return adoConnection1_; }
  TADOQuery* ADOQuery1() const { return adoQuery1_; }
  const TReportPackage& Package() const { return package_; }
  // Owns the preview windows, and goes with the window. A report's worker reads the
  // window's own components while a preview window is made or freed, so the windows are
  // kept one level below, in a list the worker does not read.
  TComponent* PreviewWindows() const { return previewWindows_; }

 protected:
  std::string WindowDefinition() const override;
  void Loaded() override;
  // Connects the database, then runs OnCreate.
  void DoCreate() override;

 private:
  void ConnectDatabase();
  void RunPreview();
  void EndPreviewClick();
  bool ReportBusy() const;
  void UpdatePreviewButton();
  // As the report's own cancel does: both flags that its walk reads between records.
  void CancelReportRun();

  TComponent* previewWindows_;
  TPageControl* pageControl1_ = nullptr;
  TPanel* panel1_ = nullptr;
  TBitBtn* bitBtn1_ = nullptr;
  TLumbrel* lumbrel1_ = nullptr;
  TADOConnection* adoConnection1_ = nullptr;
  TADOQuery* adoQuery1_ = nullptr;
  TReportPackage package_;
  bool connectWhenLoaded_ = false;
  bool inPreviewClick_ = false;
  bool closeAfterClick_ = false;
  // Expires with the window: a close posted earlier finds it gone.
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};
